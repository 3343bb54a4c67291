// The offline authority's rules without the network: the checks on manifests and events, the
// state they leave, and answers the official schemas accept.

#include "engine/Compactacao.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "mdfe/EventoMDFe.h"
#include "sefaz/Autoridade.h"
#include "sefaz/Estado.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>

using namespace varmet;
using namespace varmet::sefaz;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace vt = varmet::testing;

namespace {

// The MDF-e namespace placed on every hand-built request root below.
const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";

// Returns the text between the first a and the next b after it, or empty when either is missing.
// For example, Entre("<cStat>104</cStat>", "<cStat>", "<") gives "104". Only the first match
// counts, which is why ProtStatus narrows to protMDFe first.
std::string Entre(const std::string& t, const std::string& a, const std::string& b) {
    const auto i = t.find(a);
    if (i == std::string::npos) return {};
    const auto f = t.find(b, i + a.size());
    return f == std::string::npos ? std::string() : t.substr(i + a.size(), f - i - a.size());
}

// Signs manifests and events with the test company's certificate (or another one).
class Assinante {
public:
    // Points the engine at the given certificate and its password, and at the test schema folder.
    // The default is the test company's certificate; another file yields manifests signed by a
    // different company.
    explicit Assinante(const std::filesystem::path& pfx = vt::Certificados().empresaPfx) {
        auto& c = motor_.Configuracoes();
        c.Geral().SetSSLLib(engine::TSSLLib::libCapicom);
        c.Certificados().SetArquivoPFX(pfx.string());
        c.Certificados().SetSenha(vt::Certificados().senha);
        c.Arquivos().SetPathSchemas(VARMET_TEST_SCHEMAS_DIR);
    }
    // The signed MDFe element of the example road manifest, changed by `ajuste` before it is
    // written and by `texto` before it is signed.
    std::string Manifesto(const std::function<void(mdfe::TMDFe&)>& ajuste = {},
                          const std::function<void(std::string&)>& texto = {}) {
        // The list is cleared and one item is added, so each call yields exactly one manifest.
        motor_.Manifestos().Clear();
        auto& item = motor_.Manifestos().Add();
        vt::ManifestoRodoviarioNFe(item.MDFe());
        // Any signature carried by the example is dropped so that a new one is computed over the
        // generated text.
        item.MDFe().signature = {};
        item.MDFe().infPAA = {}; // the example's made-up PAA signature would not verify
        if (ajuste) ajuste(item.MDFe());
        std::string xml = item.GerarXML();
        // The text edit runs after generation but before signing. Its changes are therefore
        // covered by a valid signature, which lets the cases reach schema and key checks instead
        // of the signature check.
        if (texto) texto(xml);
        const std::string assinado = motor_.SSL().Assinar(xml, "MDFe", "infMDFe");
        // Keeps only the text from "<MDFe" onward, so it can be embedded inside a batch element.
        return assinado.substr(assinado.find("<MDFe"));
    }
    std::string Evento(const std::string& chave, mdfe::TpcnTpEvento tipo, const std::string& nProt, int seq = 1,
                       const std::string& cnpj = "11222333000181") {
        // Every detail field is filled whatever the event type, so the same builder serves closing
        // and cancellation. The CNPJ parameter lets a caller vary the author.
        mdfe::TEventoMDFe ev;
        auto& inf = ev.Evento.New().InfEvento;
        inf.tpAmb = mdfe::TpcnTipoAmbiente::taHomologacao;
        inf.CNPJCPF = cnpj;
        inf.chMDFe = chave;
        inf.dhEvento = mdfe::DateTime::fromParts(2024, 5, 18, 9, 0, 0);
        inf.tpEvento = tipo;
        inf.nSeqEvento = seq;
        inf.detEvento.nProt = nProt;
        inf.detEvento.xJust = "Carga devolvida ao remetente";
        inf.detEvento.dtEnc = mdfe::DateTime::fromParts(2024, 5, 18);
        inf.detEvento.cUF = 33;
        inf.detEvento.cMun = 3304557;
        ev.GerarXML();
        // GerarXML leaves the text in Gerador.ArquivoFormatoXML, and that text is signed over its
        // infEvento element.
        return motor_.SSL().Assinar(ev.Gerador.ArquivoFormatoXML, "eventoMDFe", "infEvento");
    }

private:
    engine::TMotorMDFe motor_;
};

// Wraps one signed manifest in a batch with a fixed idLote of 1.
std::string Lote(const std::string& mdfe) {
    return "<enviMDFe xmlns=\"" + kNS + "\" versao=\"3.00\"><idLote>1</idLote>" + mdfe + "</enviMDFe>";
}

// Builds a situation query for one key in the test environment.
std::string Consulta(const std::string& chave) {
    return "<consSitMDFe xmlns=\"" + kNS + "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chMDFe>" +
           chave + "</chMDFe></consSitMDFe>";
}

class AutoridadeTest : public ::testing::Test {
protected:
    // Each test starts with a fresh authority and no failure mode.
    AutoridadeTest() { nova(); }
    void nova(Falha falha = Falha::Nenhuma) {
        // The authority is dropped before the Estado it was built on is replaced, so no authority
        // outlives its state.
        autoridade_.reset();
        // The same file path is used on every call, so a new Estado reads what the previous one
        // saved; the "read again" checks rely on this.
        estado_ = std::make_unique<Estado>(pasta_.path() / "estado.json");
        autoridade_ = std::make_unique<Autoridade>(
            *estado_, OpcoesAutoridade{VARMET_TEST_SCHEMAS_DIR, 2, falha, {}, [] {
                                           return mdfe::DateTime::fromParts(2024, 5, 17, 11, 0, 0);
                                       }});
    }
    Atendimento atender(Servico s, const std::string& msg) {
        // Every answer is kept so the last test can validate all of them against the official
        // schemas.
        Atendimento a = autoridade_->Atender({s, msg, 35});
        respostas_.push_back(a.documento);
        return a;
    }
    // Sends the manifest as a batch and returns the protocol the receipt query gives.
    Atendimento enviar(const std::string& mdfe) {
        // A batch must first be received with status 103; its nRec then drives the receipt query,
        // whose answer carries the protocol.
        const Atendimento recibo = atender(Servico::Recepcao, Lote(mdfe));
        EXPECT_EQ(Entre(recibo.documento, "<cStat>", "<"), "103") << recibo.documento;
        const std::string nRec = Entre(recibo.documento, "<nRec>", "<");
        return atender(Servico::RetRecepcao, "<consReciMDFe xmlns=\"" + kNS +
                                                 "\" versao=\"3.00\"><tpAmb>2</tpAmb><nRec>" + nRec +
                                                 "</nRec></consReciMDFe>");
    }
    // The key is the Id attribute's value after its "MDFe" prefix.
    std::string chave(const std::string& mdfe) { return Entre(mdfe, "Id=\"MDFe", "\""); }

    vt::TempDir pasta_;
    std::unique_ptr<Estado> estado_;
    std::unique_ptr<Autoridade> autoridade_;
    Assinante assinante_;
    std::vector<std::string> respostas_;
};

std::string Status(const Atendimento& a) { return Entre(a.documento, "<cStat>", "<"); }
// A batch answer has its own cStat ahead of the protocol's, so the search is narrowed to protMDFe
// first.
std::string ProtStatus(const Atendimento& a) {
    return Entre(Entre(a.documento, "<protMDFe", "</protMDFe>"), "<cStat>", "<");
}

// Each case is accepted as a batch (104), while its protocol carries the rejection, gives no
// nProt, and leaves nothing stored in the state.
TEST_F(AutoridadeTest, RecusaOQueAAutoridadeVerificaPrimeiro) {
    struct Caso {
        const char* nome;
        std::string mdfe;
        const char* cStat;
        const char* motivo;
    };
    Assinante outraEmpresa(vt::Certificados().sanPfx);
    const std::vector<Caso> casos{
        {"modal fora do schema",
         assinante_.Manifesto({}, [](std::string& x) { x = std::regex_replace(x, std::regex("<placa>ABC1D23</placa>"), "<placa>ab</placa>"); }),
         "215", "Rejeição: Falha no Schema XML - "},
        {"assinatura alterada",
         [&] {
             // The name is edited after signing, so the signature no longer matches the content.
             std::string x = assinante_.Manifesto();
             return std::regex_replace(x, std::regex("<xNome>([^<]*)</xNome>"), "<xNome>$1 ALTERADO</xNome>",
                                       std::regex_constants::format_first_only);
         }(),
         "297", "Rejeição: Assinatura difere do calculado"},
        {"assinada por outra empresa", outraEmpresa.Manifesto(), "213",
         "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
        {"chave que não corresponde aos campos",
         assinante_.Manifesto({}, [](std::string& x) { x = std::regex_replace(x, std::regex("<nMDF>[0-9]+</nMDF>"), "<nMDF>9</nMDF>"); }),
         "227", "Rejeição: Erro na Chave de Acesso"},
        {"ambiente de produção",
         assinante_.Manifesto([](mdfe::TMDFe& m) { m.Ide.tpAmb = mdfe::TpcnTipoAmbiente::taProducao; }), "252",
         "Rejeição: Tipo do ambiente informado diverge"},
    };
    for (const auto& c : casos) {
        const Atendimento a = enviar(c.mdfe);
        EXPECT_EQ(Status(a), "104") << c.nome;
        EXPECT_EQ(ProtStatus(a), c.cStat) << c.nome << "\n" << a.documento;
        EXPECT_THAT(a.xMotivo, StartsWith(c.motivo)) << c.nome;
        EXPECT_EQ(Entre(a.documento, "<nProt>", "<"), "") << c.nome;
    }
    EXPECT_TRUE(estado_->Manifestos().empty());

    // A batch that breaks the schema is refused at once, without a receipt.
    const Atendimento lote = atender(Servico::Recepcao, Lote("<MDFe/>"));
    EXPECT_EQ(Status(lote), "215");
    EXPECT_EQ(Entre(lote.documento, "<nRec>", "<"), "");
}

TEST_F(AutoridadeTest, AutorizaGuardaEConsultaOManifestoComSeusEventos) {
    const std::string mdfe = assinante_.Manifesto();
    const std::string ch = chave(mdfe);
    const Atendimento a = enviar(mdfe);
    ASSERT_EQ(ProtStatus(a), "100") << a.documento;
    const std::string nProt = Entre(a.documento, "<nProt>", "<");
    // A regex with no metacharacters makes this an exact match.
    EXPECT_THAT(nProt, ::testing::MatchesRegex("935240000000001"));
    // The protocol's digest echoes the DigestValue of the signed manifest.
    EXPECT_EQ(Entre(a.documento, "<digVal>", "<"), Entre(mdfe, "<DigestValue>", "<"));
    EXPECT_EQ(Entre(a.documento, "<dhRecbto>", "<"), "2024-05-17T11:00:00-03:00");

    // The same key again, and another open manifest of the same vehicle, issuer kind and
    // unloading state, are refused.
    EXPECT_EQ(ProtStatus(enviar(mdfe)), "204");
    EXPECT_THAT(enviar(mdfe).xMotivo, HasSubstr("[nProt:" + nProt + "]"));
    // A different number gives a different key on the same vehicle while the first manifest is
    // still open. It is refused, and the answer names the first manifest's key.
    const std::string outro = assinante_.Manifesto([](mdfe::TMDFe& m) { m.Ide.nMDF = 1300; });
    const Atendimento mesmaPlaca = enviar(outro);
    EXPECT_EQ(ProtStatus(mesmaPlaca), "611");
    EXPECT_THAT(mesmaPlaca.xMotivo, HasSubstr("[chMDFe:" + ch + "]"));

    // Events: a wrong protocol, then closing; afterwards neither cancellation nor a second closing.
    using mdfe::TpcnTpEvento;
    EXPECT_EQ(Status(atender(Servico::Evento, assinante_.Evento(ch, TpcnTpEvento::teEncerramento, "935240000000999"))),
              "222");
    const Atendimento enc = atender(Servico::Evento, assinante_.Evento(ch, TpcnTpEvento::teEncerramento, nProt));
    ASSERT_EQ(Status(enc), "135") << enc.documento;
    EXPECT_EQ(Status(atender(Servico::Evento, assinante_.Evento(ch, TpcnTpEvento::teEncerramento, nProt))), "631");
    EXPECT_EQ(Status(atender(Servico::Evento, assinante_.Evento(ch, TpcnTpEvento::teCancelamento, nProt))), "609");
    // Four characters of the key are zeroed, so the event names a manifest the authority does not
    // hold.
    EXPECT_EQ(Status(atender(Servico::Evento, assinante_.Evento(std::string(ch).replace(30, 4, "0000"),
                                                                TpcnTpEvento::teCancelamento, nProt))),
              "236");

    // Once closed, the same vehicle may leave again.
    const Atendimento segundo = enviar(outro);
    ASSERT_EQ(ProtStatus(segundo), "100");
    const std::string ch2 = chave(outro);
    const std::string nProt2 = Entre(segundo.documento, "<nProt>", "<");
    ASSERT_EQ(Status(atender(Servico::Evento, assinante_.Evento(ch2, TpcnTpEvento::teCancelamento, nProt2))), "135");
    // After cancellation, closing is refused.
    EXPECT_EQ(Status(atender(Servico::Evento, assinante_.Evento(ch2, TpcnTpEvento::teEncerramento, nProt2))), "218");

    // What the query and the open-manifest list say, also after the state is read again.
    nova();
    const Atendimento fechado = atender(Servico::Consulta, Consulta(ch));
    EXPECT_EQ(Status(fechado), "132");
    EXPECT_EQ(Entre(fechado.documento, "<nProt>", "<"), nProt);
    EXPECT_THAT(fechado.documento, HasSubstr("<procEventoMDFe versao=\"3.00\"><retEventoMDFe versao=\"3.00\">"
                                             "<infEvento Id=\"ID"));
    EXPECT_EQ(Status(atender(Servico::Consulta, Consulta(ch2))), "101");
    // A key of another model is not found.
    EXPECT_EQ(Status(atender(Servico::Consulta, Consulta(vt::ChaveExemplo("58", 9)))), "217");
    const std::string naoEnc = "<consMDFeNaoEnc xmlns=\"" + kNS +
                               "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR NÃO ENCERRADOS</xServ>"
                               "<CNPJ>11222333000181</CNPJ></consMDFeNaoEnc>";
    // Here the first manifest is closed and the second cancelled, and the test expects 112 for
    // this CNPJ.
    EXPECT_EQ(Status(atender(Servico::ConsNaoEnc, naoEnc)), "112");

    // Every answer is one the official schemas accept.
    const std::vector<std::pair<const char*, const char*>> raizes{
        {"<retEnviMDFe", "retEnviMDFe_v3.00.xsd"},       {"<retConsReciMDFe", "retConsReciMDFe_v3.00.xsd"},
        {"<retEventoMDFe", "retEventoMDFe_v3.00.xsd"},   {"<retConsSitMDFe", "retConsSitMDFe_v3.00.xsd"},
        {"<retConsMDFeNaoEnc", "retConsMDFeNaoEnc_v3.00.xsd"}};
    for (const auto& r : respostas_) {
        for (const auto& [raiz, xsd] : raizes) {
            // Each answer is validated against the schema chosen by its root element; answers with
            // other roots are not checked.
            if (r.starts_with(raiz)) {
                EXPECT_EQ(vt::ErrosDeSchema(r, vt::SchemaOficial(xsd)), "") << r;
            }
        }
    }
}

TEST_F(AutoridadeTest, FalhasDaAutoridadeNasRespostas) {
    const std::string mdfe = assinante_.Manifesto();
    const std::string status = "<consStatServMDFe xmlns=\"" + kNS +
                               "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>";
    EXPECT_EQ(Status(atender(Servico::StatusServico, status)), "107");

    nova(Falha::Paralisado);
    const Atendimento parado = atender(Servico::StatusServico, status);
    EXPECT_EQ(Status(parado), "108");
    EXPECT_EQ(vt::ErrosDeSchema(parado.documento, vt::SchemaOficial("retConsStatServMDFe_v3.00.xsd")), "");
    EXPECT_EQ(Status(atender(Servico::Recepcao, Lote(mdfe))), "108");
    // A paused service refuses the batch without storing it.
    EXPECT_TRUE(estado_->Lotes().empty());

    // Still processing: the batch is decided and kept, the receipt query keeps saying 105.
    nova(Falha::Processando);
    // In processing mode the receipt query keeps answering 105, yet the situation query already
    // reports the manifest as authorised.
    EXPECT_EQ(Status(enviar(mdfe)), "105");
    EXPECT_EQ(Status(atender(Servico::Consulta, Consulta(chave(mdfe)))), "100");

    nova(Falha::AutorizadoForaPrazo);
    // The state file still holds the open manifest authorised in the processing step, so a new
    // number and plate avoid the same-vehicle refusal.
    const std::string tarde = assinante_.Manifesto([](mdfe::TMDFe& m) { m.Ide.nMDF = 4321; m.rodo.veicTracao.placa = "XYZ9A87"; });
    EXPECT_EQ(ProtStatus(enviar(tarde)), "150");
    EXPECT_EQ(Status(atender(Servico::Consulta, Consulta(chave(tarde)))), "150");

    // The synchronous reception takes the manifest compressed and answers with its protocol.
    nova();
    // Again a distinct number and plate, since earlier manifests stay open in the reused state.
    const std::string sinc = assinante_.Manifesto([](mdfe::TMDFe& m) { m.Ide.nMDF = 55; m.rodo.veicTracao.placa = "KLM1N23"; });
    // Synchronous reception takes the manifest gzip-compressed and then base64-encoded, with no
    // batch wrapper.
    const Atendimento s = atender(Servico::RecepcaoSinc,
                                  engine::detail::Base64(engine::CompactarGZip(sinc)));
    EXPECT_EQ(Status(s), "100");
    EXPECT_EQ(ProtStatus(s), "100");
    EXPECT_EQ(vt::ErrosDeSchema(s.documento, vt::SchemaOficial("retMDFe_v3.00.xsd")), "");
    // Text that is not base64 is refused outright.
    EXPECT_EQ(Status(atender(Servico::RecepcaoSinc, "não é base64")), "244");
}

} // namespace
