# Certificate store and XML signature commands, end to end (certificates generated at test time).
add_test(NAME cli.certificado_xml
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/certificado_xml.sh" "$<TARGET_FILE:varmet-cli>"
            "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
set_tests_properties(cli.certificado_xml PROPERTIES LABELS cli)
