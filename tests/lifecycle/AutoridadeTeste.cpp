#include "AutoridadeTeste.h"

#include "engine/WebServicesMDFe.h"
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
    motor.WebServices().Retorno.Esperar = [](unsigned) {};
}

namespace {
const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";
}

std::string Coluna(BancoManifestos& b, int numero, const std::string& nome) {
    data::DataSet q(b.cnx(), "q");
    q.setSql("SELECT " + nome +
             " AS V FROM MDFE WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = :N");
    q.setParam("N", numero);
    q.open();
    return q.field("V").asString();
}

std::string RespostaLoteRecebido() {
    return RespostaSoap("mdfeRecepcaoLoteResult",
                        "<retEnviMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><cUF>31</cUF><verAplic>SVRS1</verAplic><cStat>103"
                            "</cStat><xMotivo>Lote recebido com sucesso</xMotivo><infRec><nRec>"
                            "311000000000123</nRec><dhRecbto>2025-03-07T09:05:02-03:00</dhRecbto>"
                            "<tMed>1</tMed></infRec></retEnviMDFe>");
}

std::string RespostaRecibo(int cStat, const std::string& xMotivo, const std::string& protocolos) {
    return RespostaSoap("mdfeRetRecepcaoResult",
                        "<retConsReciMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><nRec>311000000000123"
                            "</nRec><cStat>" +
                            std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                            "</xMotivo><cUF>31</cUF>" + protocolos + "</retConsReciMDFe>");
}

std::string ProtocoloMDFe(const std::string& chave, const std::string& digest, int cStat,
                          const std::string& xMotivo) {
    return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe931250000000001\"><tpAmb>2</tpAmb>"
           "<verAplic>SVRS1</verAplic><chMDFe>" +
           chave +
           "</chMDFe><dhRecbto>2025-03-07T09:05:07-03:00</dhRecbto><nProt>931250000000001"
           "</nProt><digVal>" +
           digest + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo></infProt></protMDFe>";
}

} // namespace varmet::testing
