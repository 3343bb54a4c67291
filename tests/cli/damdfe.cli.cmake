# damdfe pdf: the DAMDFE of an authorised document written by the program itself.
if(VARMET_BUILD_GUI)
    set(_pasta "${CMAKE_CURRENT_BINARY_DIR}/damdfe")
    varmet_cli_test(damdfe_pdf EXIT 0
        OUTPUT "^[^\n]*/damdfe/35240511222333000181580010000012341246813572-mdfe.pdf\n$"
        ARGS damdfe pdf "${CMAKE_CURRENT_SOURCE_DIR}/dados/mdfe_autorizado.xml" --pasta "${_pasta}")
    varmet_cli_test(damdfe_pdf_sem_mdfe EXIT 1 OUTPUT "^MDF-e não encontrado no arquivo\n$"
        ARGS damdfe pdf "${CMAKE_CURRENT_SOURCE_DIR}/dados/evento_encerramento.xml" --pasta "${_pasta}")
    varmet_cli_test(damdfe_pdf_sem_arquivo EXIT 2 OUTPUT "^$" ARGS damdfe pdf)
endif()
# damdfe evento: the report of a registered closing event, with and without its manifest.
if(VARMET_BUILD_GUI)
    set(_pasta "${CMAKE_CURRENT_BINARY_DIR}/damdfe-evento")
    set(_evento "1101123524051122233300018158001000001234124681357201-procEventoMDFe.pdf")
    varmet_cli_test(damdfe_evento EXIT 0 OUTPUT "^[^\n]*/damdfe-evento/${_evento}\n$"
        ARGS damdfe evento "${CMAKE_CURRENT_SOURCE_DIR}/dados/evento_encerramento.xml"
        --mdfe "${CMAKE_CURRENT_SOURCE_DIR}/dados/mdfe_autorizado.xml" --pasta "${_pasta}")
    # Its own folder: the tests may run at the same time.
    varmet_cli_test(damdfe_evento_sem_mdfe EXIT 0 OUTPUT "^[^\n]*/damdfe-evento-sem-mdfe/${_evento}\n$"
        ARGS damdfe evento "${CMAKE_CURRENT_SOURCE_DIR}/dados/evento_encerramento.xml"
        --pasta "${_pasta}-sem-mdfe")
    varmet_cli_test(damdfe_evento_sem_evento EXIT 1 OUTPUT "^Evento não encontrado no arquivo\n$"
        ARGS damdfe evento "${CMAKE_CURRENT_SOURCE_DIR}/dados/mdfe_autorizado.xml" --pasta "${_pasta}")
endif()
