varmet_cli_test(chave_validar_valida EXIT 0
    OUTPUT "UF: 31 \\(MG\\)\nAno e mês: 03/21\nCNPJ: 23259427000104\nModelo: 58\nSérie: 26\nNúmero: 000.000.005\nTipo de emissão: 1\nCódigo numérico: 87682716\nDígito verificador: 7\n"
    ARGS chave validar 31210323259427000104580260000000051876827167)
varmet_cli_test(chave_validar_emitente_cpf EXIT 0
    OUTPUT "CPF: 52998224725\n"
    ARGS chave validar "MDFe 3521 0300 0529 9822 4725 5892 0000 0000 0110 0000 0050")
varmet_cli_test(chave_validar_digito EXIT 1
    OUTPUT "^Chave inválida: Dígito verificador inválido: 8 \\(esperado 7\\)\\.\n$"
    ARGS chave validar 31210323259427000104580260000000051876827168)
varmet_cli_test(chave_validar_curta EXIT 1
    OUTPUT "^Chave inválida: A chave de acesso deve ter 44 dígitos \\(informados: 3\\)\\.\n$"
    ARGS chave validar 123)
varmet_cli_test(chave_validar_sem_chave EXIT 2 OUTPUT "^$" ARGS chave validar)
