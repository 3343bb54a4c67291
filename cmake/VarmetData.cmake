# Copies the public data the program needs beside the executables of the build tree
# (and installs it beside the installed programs):
#   <bin>/Schemas/                 the official XSD package of the MDF-e layout
#   <bin>/share/varmet-db/ibge/    the IBGE state and municipality tables seeded by varmet-db
set(VARMET_SCHEMAS_SOURCE "${VARMET_DATA_DIR}/schemas/PL_MDFe_300a")
set(VARMET_IBGE_SOURCE "${VARMET_DATA_DIR}/ibge")

if(NOT EXISTS "${VARMET_SCHEMAS_SOURCE}/mdfe_v3.00.xsd")
    message(FATAL_ERROR "Schema package not found in ${VARMET_SCHEMAS_SOURCE}. "
        "Point VARMET_DATA_DIR at the folder holding schemas/PL_MDFe_300a (see README).")
endif()
if(NOT EXISTS "${VARMET_IBGE_SOURCE}/municipios.csv")
    message(FATAL_ERROR "IBGE tables not found in ${VARMET_IBGE_SOURCE}. "
        "Point VARMET_DATA_DIR at the folder holding ibge/estados.csv and ibge/municipios.csv (see README).")
endif()

set(VARMET_SCHEMAS_DIR "${VARMET_PROGRAM_DIR}/Schemas")
set(VARMET_IBGE_DIR "${VARMET_PROGRAM_DIR}/share/varmet-db/ibge")

file(GLOB _xsd "${VARMET_SCHEMAS_SOURCE}/*.xsd")
file(COPY ${_xsd} DESTINATION "${VARMET_SCHEMAS_DIR}")
file(COPY "${VARMET_IBGE_SOURCE}/estados.csv" "${VARMET_IBGE_SOURCE}/municipios.csv"
     DESTINATION "${VARMET_IBGE_DIR}")

include(GNUInstallDirs)
set(VARMET_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/varmet" CACHE STRING
    "Program folder of an installed Varmet, relative to the prefix")
install(FILES ${_xsd} DESTINATION "${VARMET_INSTALL_DIR}/Schemas")
install(FILES "${VARMET_IBGE_SOURCE}/estados.csv" "${VARMET_IBGE_SOURCE}/municipios.csv"
        DESTINATION "${VARMET_INSTALL_DIR}/share/varmet-db/ibge")
