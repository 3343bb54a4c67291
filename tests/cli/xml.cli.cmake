# xml validar / xml reescrever over documents written by the program itself (tests/cli/dados).
set(_dados "${CMAKE_CURRENT_SOURCE_DIR}/dados")
# Its signature is a placeholder: the schemas pass, the signature does not (a document with a
# real signature passes in xml_validar.sh).
varmet_cli_test(xml_validar_mdfeproc EXIT 1
    OUTPUT "^Falha na validação da assinatura do Manifesto: 1234\n[^\n]+\n$"
    ARGS xml validar "${_dados}/mdfe_autorizado.xml")
varmet_cli_test(xml_validar_evento EXIT 0 OUTPUT "^Documento válido\n$"
    ARGS xml validar "${_dados}/evento_encerramento.xml")
varmet_cli_test(xml_validar_modal_invalido EXIT 1
    OUTPUT "^Falha na validação do Modal do Manifesto: 1234\nElement '{http://www.portalfiscal.inf.br/mdfe}placa': \\[facet 'pattern'\\] The value 'abc-12'"
    ARGS xml validar "${_dados}/mdfe_modal_invalido.xml")
varmet_cli_test(xml_validar_sem_arquivo EXIT 2 OUTPUT "^$" ARGS xml validar /nao/existe.xml)
varmet_cli_test(xml_validar_nao_xml EXIT 1 OUTPUT "^O documento não é um XML bem formado \\(linha 1, coluna 1\\): "
    ARGS xml validar "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt")
varmet_cli_test(xml_validar_nao_reconhecido EXIT 1 OUTPUT "^Documento não reconhecido"
    ARGS xml validar "${VARMET_SCHEMAS_DIR}/tiposGeralMDFe_v3.00.xsd")
varmet_cli_test(xml_reescrever_sem_arquivo EXIT 2 OUTPUT "^$" ARGS xml reescrever)
varmet_cli_test(xml_reescrever_nao_mdfe EXIT 2 OUTPUT "^$"
    ARGS xml reescrever "${_dados}/evento_encerramento.xml")
# An authorised document is written again exactly, protocol and signature included.
add_test(NAME cli.xml_reescrever_mdfeproc
    COMMAND ${CMAKE_COMMAND} "-DCLI=$<TARGET_FILE:varmet-cli>"
            "-DARGS=xml|reescrever|${_dados}/mdfe_autorizado.xml" "-DEXPECT_EXIT=0"
            "-DEXPECT_FILE=${_dados}/mdfe_autorizado.xml"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/compara_saida.cmake")
set_tests_properties(cli.xml_reescrever_mdfeproc PROPERTIES LABELS cli)
