# The service directory the program carries, seen from outside.
varmet_cli_test(servicos_url_pr_homologacao EXIT 0
    OUTPUT "^URL: https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx\nVersão: 3.00\n$"
    ARGS servicos url PR 2 MDFeStatusServico 3.10)
varmet_cli_test(servicos_url_qrcode EXIT 0
    OUTPUT "^URL: https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode\nVersão: 0.00\n$"
    ARGS servicos url SP 1 URL-QRCode 0)
varmet_cli_test(servicos_url_sem_versao EXIT 1
    OUTPUT "^URL para o serviço \"MDFeRecepcaoSinc\" não encontrada na sessão \"MDFe_SVRS_P\" no arquivo \"MotorMDFeServicos\"\n$"
    ARGS servicos url SP 1 MDFeRecepcaoSinc 1.00)
varmet_cli_test(servicos_url_uso EXIT 2 OUTPUT "^$" ARGS servicos url SP 3 MDFeRecepcao)
