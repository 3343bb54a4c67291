# xml validar through the manifest collection: schemas, signature and business rules.
add_test(NAME cli.xml_validar
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/xml_validar.sh" "$<TARGET_FILE:varmet-cli>"
            "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
set_tests_properties(cli.xml_validar PROPERTIES LABELS cli)
