# The launcher and its command module (what is loaded when, a missing or foreign module).
add_test(NAME cli.lancador
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/lancador.sh" "$<TARGET_FILE:varmet-cli>"
            "$<TARGET_FILE_NAME:varmet-cli-comandos>" "${CMAKE_C_COMPILER}")
set_tests_properties(cli.lancador PROPERTIES LABELS cli)
