/*
 * Plays the fiscal authority for lifecycle tests and wires a manifest database to it.
 * LigarAutoridade imports the company certificate, configures the database to use it and points
 * every MDF-e service of both MG sections at the loopback HTTPS server. Autoridade::Responder
 * answers each SOAP request by its action, remembering the key and digest of the lot it received
 * so later answers can refer to the same document. The builders compose the canned replies, and
 * Coluna reads a saved manifest's column back.
 */
#include "AutoridadeTeste.h"

#include "engine/WebServicesMDFe.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <cctype>
#include <vector>

namespace varmet::testing {

// The serial is lower-cased and wrapped in margem on both sides before it is stored, so tests can
// pass blanks and a lower-case number through the configuration.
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
    // Both sections get the same seven services at version 3.00 on the loopback /soap path, so
    // either environment reaches the server.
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
    // Esperar is given a function that does nothing, so any wait the Retorno step asks for returns
    // at once.
    motor.WebServices().Retorno.Esperar = [](unsigned) {};
}

namespace {
const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";
}

// Reads one column of manifest numero for company 1 and series 1; nome is pasted into the SQL
// text, so it must be a column or expression, while the number goes through a parameter.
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

// protocolos is inserted verbatim after cUF, so an empty string gives a receipt answer with no
// protocol.
std::string RespostaRecibo(int cStat, const std::string& xMotivo, const std::string& protocolos) {
    return RespostaSoap("mdfeRetRecepcaoResult",
                        "<retConsReciMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><nRec>311000000000123"
                            "</nRec><cStat>" +
                            std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                            "</xMotivo><cUF>31</cUF>" + protocolos + "</retConsReciMDFe>");
}

// digVal carries the given digest, so the protocol can be matched against the signature that was
// sent.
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

ServidorHttpsTeste::RespostaSoap Autoridade::Responder(const ServidorHttpsTeste::PedidoSoap& p) {
    // All shared fields are read and written under this one lock, held for the whole answer.
    std::lock_guard trava(mutex);
    const std::string& c = p.corpo;
    const std::string& acao = p.soapAction;
    if (acao.find("mdfeRecepcaoLote") != std::string::npos) {
        // Keeps the key from the infMDFe Id after its MDFe prefix and the signature's DigestValue;
        // the key reappears in the event embedded when a query is answered with 101.
        chave = TextoEntre(c, "Id=\"MDFe", "\"");
        digest = TextoEntre(c, "<DigestValue>", "</DigestValue>");
        return {200, RespostaLoteRecebido()};
    }
    // Every receipt query gets cStat 104 with ProtMDFe() as its protocol.
    if (acao.find("mdfeRetRecepcao") != std::string::npos)
        return {200, RespostaRecibo(104, "Lote processado", ProtMDFe())};
    if (acao.find("mdfeRecepcaoEvento") != std::string::npos) {
        // Each event body is kept in eventos; cStatEvento 135 gives the registered wording and any
        // other value the duplicate-rejection wording, with key and event type copied from the
        // request.
        eventos.push_back(c);
        const bool aceito = cStatEvento == 135;
        return {200,
                RespostaSoap("mdfeRecepcaoEventoResult",
                     "<retEventoMDFe versao=\"3.00\" xmlns=\"" + kNS +
                         "\"><infEvento Id=\"ID931250000000099\"><tpAmb>2</tpAmb><verAplic>"
                         "SVRS1</verAplic><cOrgao>31</cOrgao><cStat>" +
                         std::to_string(cStatEvento) + "</cStat><xMotivo>" +
                         (aceito ? "Evento registrado e vinculado a MDF-e"
                                 : "Rejeicao: Duplicidade de evento") +
                         "</xMotivo><chMDFe>" + TextoEntre(c, "<chMDFe>", "</chMDFe>") +
                         "</chMDFe><tpEvento>" + TextoEntre(c, "<tpEvento>", "</tpEvento>") +
                         "</tpEvento><nSeqEvento>1</nSeqEvento>"
                         "<dhRegEvento>2025-03-08T10:00:05-03:00</dhRegEvento><nProt>"
                         "931250000000099</nProt></infEvento></retEventoMDFe>")};
    }
    if (acao.find("mdfeConsultaMDF") != std::string::npos) {
        std::string corpo = "<retConsSitMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cStat>" +
                            std::to_string(cStatConsulta) + "</cStat><xMotivo>Motivo " +
                            std::to_string(cStatConsulta) + "</xMotivo><cUF>31</cUF>";
        // Code 217 answers without a protocol; 101 also appends, after the protocol, an event
        // result for the remembered key.
        if (cStatConsulta != 217)
            corpo += ProtMDFe();
        if (cStatConsulta == 101) {
            corpo += "<procEventoMDFe versao=\"3.00\"><retEventoMDFe versao=\"3.00\">"
                     "<infEvento><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cOrgao>31"
                     "</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
                     "<chMDFe>" +
                     chave +
                     "</chMDFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                     "<dhRegEvento>2025-03-09T11:00:00-03:00</dhRegEvento><nProt>"
                     "931250000000777</nProt></infEvento></retEventoMDFe></procEventoMDFe>";
        }
        return {200, RespostaSoap("mdfeConsultaMDFResult", corpo + "</retConsSitMDFe>")};
    }
    // The status answer uses cStatStatus, so a test can make the service look out of operation by
    // changing it.
    if (acao.find("mdfeStatusServico") != std::string::npos) {
        return {200, RespostaSoap("mdfeStatusServicoMDFResult",
                          "<retConsStatServMDFe versao=\"3.00\" xmlns=\"" + kNS +
                              "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cStat>" +
                              std::to_string(cStatStatus) +
                              "</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>31</cUF>"
                              "<dhRecbto>2025-03-07T09:05:02-03:00</dhRecbto><tMed>1</tMed>"
                              "</retConsStatServMDFe>")};
    }
    // Any other action gets HTTP 500 naming it, so a call to an unexpected service fails visibly.
    return {500, "servico desconhecido: " + acao};
}

} // namespace varmet::testing
