#include "AutoridadeTeste.h"

#include "engine/ssl/RepositorioCertificados.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <cctype>
#include <vector>

namespace varmet::testing {

void LigarAutoridade(BancoManifestos& b, const ServidorHttpsTeste& servidor,
                     const std::string& margem) {
    const auto& cert = Certificados();
    engine::RepositorioCertificados().Importar(ReadFile(cert.empresaPfx), cert.senha);
    b.pasta().installSchemas();
    std::string serie = cert.serieEmpresa;
    for (char& ch : serie)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    b.configuracao({{"CERTIFICADO_NUMERO", margem + serie + margem},
                    {"CERTIFICADO_SENHA", cert.senha},
                    {"WS_UF_DESTINO", "MG"},
                    {"ID_TIPO_AMBIENTE", 1}});

    auto& motor = b.dtm().MotorMDFe;
    std::vector<std::string> params;
    for (const char* secao : {"[MDFe_MG_H]", "[MDFe_MG_P]"}) {
        params.emplace_back(secao);
        for (const char* servico :
             {"RecepcaoEvento", "MDFeRecepcao", "MDFeRetRecepcao", "MDFeConsultaProtocolo",
              "MDFeStatusServico", "MDFeConsNaoEnc", "MDFeRecepcaoSinc"}) {
            params.push_back(std::string(servico) + "_3.00=" + servidor.url("/soap"));
        }
        params.emplace_back("URL-QRCode=https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode");
        params.emplace_back("URL-ConsultaMDFe=https://dfe-portal.svrs.rs.gov.br/mdfe/consulta");
    }
    motor.Configuracoes().WebServices().Params = params;
    motor.Configuracoes().WebServices().SetArquivoCA(cert.ca.string());
}

} // namespace varmet::testing
