// The maintenance list's operations on stored manifests: enabling by situation, situation
// query, service status, cancellation and closing, e-mail and the accountant export, against
// the loopback authority and SMTP server.

#include "AutoridadeTeste.h"

#include "data/Command.h"
#include "data/DataSet.h"
#include "engine/DAMDFeClass.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/WebServicesMDFe.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "config/Andamento.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Email.h"
#include "lifecycle/Enviar.h"
#include "lifecycle/Eventos.h"
#include "lifecycle/ExportacaoXml.h"
#include "lifecycle/GerarMDFE.h"
#include "lifecycle/Manutencao.h"
#include "tests/engine/ServidorSmtpTeste.h"
#include "tests/engine/ServidoresTeste.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace varmet;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using varmet::config::DialogosRoteiro;
using varmet::config::Icone;
using varmet::mdfe::DateTime;
namespace vt = varmet::testing;
namespace fs = std::filesystem;
using vt::BancoManifestos;
using vt::Certificados;
using vt::RespostaSoap;
using vt::ServidorHttpsTeste;
using vt::TextoEntre;
using vt::ServidorSmtpTeste;

namespace {

// Namespace URI used to build the XML samples below and to check that an extracted event declares
// it on its root element.
const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";

using vt::Autoridade;

// A DAMDFE that writes a small stand-in PDF per manifest where the engine asks for it.
class DAMDFeArquivo : public engine::TDAMDFeClass {
public:
    // Writes one file per manifest loaded in the engine, or only for the manifest whose MDFe
    // object is the one passed (compared by address). A null argument writes a file for every
    // loaded manifest. The file content starts with "%PDF-1.4 " and the NumID, then adds "
    // cancelada " plus Protocolo when Cancelada is set, and " encerrado" when Encerrado is set.
    // For example, a cancelled print with protocol 931250000000099 gives "%PDF-1.4 <NumID>
    // cancelada 931250000000099", which the export and PDF checks read back byte for byte.
    void ImprimirDAMDFePDF(const mdfe::TMDFe* mdfe) override {
        auto& manifestos = MotorMDFe()->Manifestos();
        for (std::size_t i = 0; i < manifestos.Count(); ++i) {
            const auto& item = manifestos.Items(i);
            // Address identity, not content equality, picks the manifest, so only the engine's own
            // loaded object matches.
            if (mdfe != nullptr && &item.MDFe() != mdfe)
                continue;
            // The temporary stream is flushed and closed at the end of this statement, and an
            // existing file of the same name is truncated.
            std::ofstream(PathPDF() + item.NumID() + "-mdfe.pdf")
                << "%PDF-1.4 " << item.NumID() << (Cancelada ? " cancelada " + Protocolo : "")
                << (Encerrado ? " encerrado" : "");
        }
    }
    // What each print job showed: preview, marks, protocol line, the manifests' protocols.
    struct Impressao {
        // The DAMDFE flags as they stood when the print was requested.
        bool preview, cancelada, encerrado;
        // The DAMDFE's Protocolo field at print time, which is empty unless a cancellation
        // protocol was set for this print.
        std::string protocolo;
        // One "nProt|NumID" entry per loaded manifest; a manifest without a protocol yields an
        // entry that starts with "|".
        std::vector<std::string> manifestos;
        // Defaulted equality lets each print be checked against a whole expected record in one
        // EXPECT_EQ.
        bool operator==(const Impressao&) const = default;
    };
    // Records every manifest loaded at call time, whatever pointer is passed, so a print that
    // loads extra manifests would show up as extra entries.
    void ImprimirDAMDFe(const mdfe::TMDFe*) override {
        Impressao i{MostraPreview, Cancelada, Encerrado, Protocolo, {}};
        auto& manifestos = MotorMDFe()->Manifestos();
        for (std::size_t n = 0; n < manifestos.Count(); ++n)
            i.manifestos.push_back(manifestos.Items(n).MDFe().procMDFe.nProt + "|" +
                                   manifestos.Items(n).NumID());
        // Prints accumulate in call order, so checks clear this vector first and then index into
        // it.
        impressoes.push_back(i);
    }
    std::vector<Impressao> impressoes;
};

// Fixture that wires a manifest database to a loopback HTTPS authority and installs the recording
// DAMDFE. Members are built in declaration order before the constructor body runs, so loja_'s path
// already exists when it is exported.
class ManutencaoTest : public ::testing::Test {
protected:
    // Points the certificate store at a "loja" folder inside the temp dir and overwrites any
    // inherited value. It then routes every SOAP request the server receives to autoridade_, whose
    // configurable status codes drive each scenario.
    ManutencaoTest() {
        ::setenv("VARMET_CERTSTORE", (loja_.path() / "loja").c_str(), 1);
        // Binds the database's configuration to the loopback server. This must happen before any
        // operation that calls a web service.
        vt::LigarAutoridade(b_, servidor_);
        // The engine prints through damdfe_, which lets the checks inspect both the print records
        // and the PDF files.
        b_.dtm().MotorMDFe.SetDAMDFE(&damdfe_);
        servidor_.Responder(
            [this](const ServidorHttpsTeste::PedidoSoap& p) { return autoridade_.Responder(p); });
    }
    // Members are destroyed after this body, with damdfe_ destroyed before b_. Detaching first
    // keeps the engine inside b_ from holding a pointer to a destroyed DAMDFE. Removing the
    // variable keeps later tests from inheriting this fixture's store path.
    ~ManutencaoTest() override {
        b_.dtm().MotorMDFe.SetDAMDFE(nullptr);
        ::unsetenv("VARMET_CERTSTORE");
    }

    // A stored road manifest, transmitted and authorised.
    int autorizado() {
        // Creates the stored road manifest and returns its number, which is used below with series
        // 1.
        const int numero = b_.rodoviarioCompleto();
        lifecycle::Configurar(b_.dtm());
        // Clearing the loaded list makes this manifest the only one loaded, so Items(0) and the
        // DAMDFE's per-manifest loop refer to it alone.
        b_.dtm().MotorMDFe.Manifestos().Clear();
        lifecycle::GerarMDFE(b_.dtm(), numero, 1);
        lifecycle::Enviar(b_.dtm());
        // "E" is the stored situation for an authorised manifest, as the list and situation checks
        // below show.
        EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "E");
        // Dropping the dialogs shown during generation and sending means mensagem() only sees
        // messages raised by the scenario itself.
        b_.dialogos().limpar();
        return numero;
    }
    // Reads one column of the manifest row with this number, as text.
    std::string coluna(int numero, const std::string& nome) { return vt::Coluna(b_, numero, nome); }
    // The stored document with its protocol, which the print, export and event operations take as
    // input.
    std::string xml(int numero) { return coluna(numero, "XML_STRING_PROTOCOLO"); }
    // Reads the manifest's event rows for company 1 and series 1 in insertion order (by event id),
    // as tuples of type, observation, lot, event time and protocol time.
    std::vector<std::tuple<std::string, std::string, std::int64_t, DateTime, DateTime>>
    eventos(int numero) {
        data::DataSet q(b_.cnx(), "q");
        q.setSql("SELECT TIPO, OBSERVACAO, LOTE, DTHR_EVENTO, DTHR_PROTOCOLO FROM MDFE_EVENTO "
                 "WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = :N ORDER BY ID_MDFE_EVENTO");
        q.setParam("N", numero);
        q.open();
        std::vector<std::tuple<std::string, std::string, std::int64_t, DateTime, DateTime>> r;
        for (q.first(); !q.eof(); q.next()) {
            r.emplace_back(q.field("TIPO").asString(), q.field("OBSERVACAO").asString(),
                           q.field("LOTE").asInt64(), q.field("DTHR_EVENTO").asDateTime(),
                           q.field("DTHR_PROTOCOLO").asDateTime());
        }
        return r;
    }
    // Returns the last dialog record of type Mensagem, or null if none was shown. Callers call it
    // again after each action so they see the newest message.
    const DialogosRoteiro::Registro* mensagem() {
        const DialogosRoteiro::Registro* m = nullptr;
        for (const auto& r : b_.dialogos().registros()) {
            if (r.tipo == DialogosRoteiro::Tipo::Mensagem)
                m = &r;
        }
        return m;
    }

    // Declared before b_ so the store folder exists before the database fixture is built.
    vt::TempDir loja_;
    BancoManifestos b_;
    ServidorHttpsTeste servidor_;
    // Answers the SOAP requests and keeps the event requests it received; its cStatConsulta and
    // cStatEvento fields choose the reply codes.
    Autoridade autoridade_;
    DAMDFeArquivo damdfe_;
};

// The first argument false turns every action off, whatever the situation. The situation is
// compared trimmed, as " E " and "F " show. "D" allows only view and print, and "F" adds the two
// exports to the "C" set.
TEST(AcoesPorSituacao, FollowTheStoredSituation) {
    using A = lifecycle::AcoesManutencao;
    A aberto;
    aberto.alterar = aberto.excluir = aberto.enviar = aberto.visualizar = aberto.imprimir = true;
    A autorizado;
    autorizado.cancelar = autorizado.encerrar = autorizado.eventosViagem = autorizado.consultar =
        autorizado.exportarPdf =
        autorizado.exportarXml = autorizado.visualizar = autorizado.imprimir = true;
    A cancelado;
    cancelado.consultar = cancelado.visualizar = cancelado.imprimir = true;
    A encerrado = cancelado;
    encerrado.exportarPdf = encerrado.exportarXml = true;
    A denegado;
    denegado.visualizar = denegado.imprimir = true;

    EXPECT_EQ(lifecycle::AcoesPorSituacao(true, "A"), aberto);
    EXPECT_EQ(lifecycle::AcoesPorSituacao(true, " E "), autorizado);
    EXPECT_EQ(lifecycle::AcoesPorSituacao(true, "C"), cancelado);
    EXPECT_EQ(lifecycle::AcoesPorSituacao(true, "F"), encerrado);
    EXPECT_EQ(lifecycle::AcoesPorSituacao(true, "D"), denegado);
    EXPECT_EQ(lifecycle::AcoesPorSituacao(false, "A"), A{});
    // An open manifest that an attempt left with a key can be queried.
    A abertoComChave = aberto;
    abertoComChave.consultar = true;
    // The third argument only adds "consultar" to an open manifest; an authorised one already has
    // it, so its set is unchanged.
    EXPECT_EQ(lifecycle::AcoesPorSituacao(true, "A", true), abertoComChave);
    EXPECT_EQ(lifecycle::AcoesPorSituacao(true, "E", true), autorizado);
    EXPECT_EQ(lifecycle::DescricaoSituacao("F "), "Encerrado");
    // An unknown situation code gives an empty description rather than an error.
    EXPECT_EQ(lifecycle::DescricaoSituacao("X"), "");
}

// The list of 20 manifests of series 1 and 2 (the default manifest, series 10000, left out), each
// with XML texts of its own; read 7 rows at a time.
class ListaManutencao : public ::testing::Test {
protected:
    // Inserts manifests 1 to 20. Multiples of 4 (4, 8, 12, 16, 20) go to series 2 and the rest to
    // series 1. Even numbers are "E" and odd ones "A". Each row gets distinct XML texts so a read
    // can be matched to its row.
    ListaManutencao() {
        data::Command ins(b_.cnx(),
                          "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, "
                          "ID_SITUACAO, XML_STRING, XML_STRING_PROTOCOLO, XML_CANC_PROTOCOLO) "
                          "VALUES (1, :N, :S, CURRENT_TIMESTAMP, :SIT, :X, :XP, :CP)");
        for (int n = 1; n <= 20; ++n) {
            ins.setParam("N", n);
            ins.setParam("S", n % 4 == 0 ? 2 : 1);
            ins.setParam("SIT", n % 2 == 0 ? "E" : "A");
            ins.setParam("X", "<assinado " + std::to_string(n) + "/>");
            ins.setParam("XP", protocolo(n));
            ins.setParam("CP", "cancelamento " + std::to_string(n));
            ins.execute();
        }
        // Row 21 of series 10000 has no situation or XML; the expected lists below show it never
        // appears.
        b_.cnx().execute("INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
                         "VALUES (1, 21, 10000, CURRENT_TIMESTAMP)");
        b_.gravar();
        // A window of 7 rows makes recordCount report 7 after open, so rows beyond it are only
        // read as the cursor moves on.
        lista_.setFetchWindow(7);
        lista_.setParam("ID_EMPRESA", 1);
    }
    // A distinct protocol text per manifest, so a re-read row can be matched to the stored one.
    static std::string protocolo(int n) { return "<mdfeProc n=\"" + std::to_string(n) + "\"/>"; }
    // The condition is placed between the list's SQL and its ORDER BY, so it must be empty or
    // begin with its own AND clause.
    void abrir(const std::string& condicao) {
        lista_.setSql(std::string(lifecycle::kSqlListaManifestos) + condicao +
                      lifecycle::kOrdemListaManifestos);
        lista_.open();
    }

    BancoManifestos b_;
    data::DataSet lista_{b_.cnx(), "qryDefault"};
};

// The list has no memo or blob columns. The only column whose name starts with "XML_" is
// XML_CHAVE, so the full XML texts must be read separately per row.
TEST_F(ListaManutencao, CarriesNoStoredXml) {
    abrir("");
    for (int i = 0; i < lista_.fieldCount(); ++i) {
        const data::Field& f = lista_.field(i);
        EXPECT_NE(f.type(), data::FieldType::Memo) << f.name();
        EXPECT_NE(f.type(), data::FieldType::Blob) << f.name();
        EXPECT_EQ(f.name().rfind("XML_", 0) == 0, f.name() == "XML_CHAVE") << f.name();
    }
    // The first row in list order is manifest 20, which is even and therefore "E", shown as
    // "Autorizado".
    EXPECT_EQ(lista_.field("SITUACAO").asString(), "Autorizado");
}

// Both cases check that reading past the first 7 rows brings in later windows in descending
// ID_MDFE order. The filtered case keeps only the ten even, authorised manifests.
TEST_F(ListaManutencao, WindowsGiveEveryRowInOrderWithOrWithoutACondition) {
    const struct {
        const char* condicao;
        std::vector<int> numeros;
    } casos[] = {
        {"", {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"\r\nAND ID_SITUACAO = 'E'", {20, 18, 16, 14, 12, 10, 8, 6, 4, 2}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.condicao);
        abrir(c.condicao);
        // Only the first window has been fetched after open, even though 20 (or 10) rows qualify.
        EXPECT_EQ(lista_.recordCount(), 7);
        std::vector<int> vistos;
        for (lista_.first(); !lista_.eof(); lista_.next())
            vistos.push_back(lista_.field("ID_MDFE").asInteger());
        EXPECT_EQ(vistos, c.numeros);
        // Closing before the next case lets abrir set new SQL on the same dataset.
        lista_.close();
    }
}

TEST_F(ListaManutencao, AnOperationReadsItsOwnRowAsStoredNow) {
    abrir("");
    // Beyond the first window: manifest 8, series 2.
    ASSERT_TRUE(lista_.locate({"ID_MDFE"}, {8}));
    EXPECT_GT(lista_.recNo(), 7);
    const int serie = lista_.field("ID_SERIE").asInteger();
    EXPECT_EQ(serie, 2);
    // LerLinhaManifesto reads the row again from the database by number and series instead of
    // taking it from the list's cached row.
    lifecycle::LinhaManifesto l = lifecycle::LerLinhaManifesto(b_.dtm(), 8, serie);
    EXPECT_EQ(l.idMdfe, 8);
    EXPECT_EQ(l.situacao, "E");
    EXPECT_EQ(l.xmlProtocolo, protocolo(8));
    EXPECT_EQ(l.xmlCancProtocolo, "cancelamento 8");

    // Another workstation changed it after the list was read: the operation sees the change.
    b_.cnx().execute("UPDATE MDFE SET ID_SITUACAO = 'C', XML_STRING_PROTOCOLO = '<outro/>' "
                     "WHERE ID_EMPRESA = 1 AND ID_MDFE = 8 AND ID_SERIE = 2");
    b_.gravar();
    // Reading the same row again returns the updated situation and XML, not the values seen when
    // the list was opened.
    l = lifecycle::LerLinhaManifesto(b_.dtm(), 8, serie);
    EXPECT_EQ(l.situacao, "C");
    EXPECT_EQ(l.xmlProtocolo, "<outro/>");
    b_.cnx().execute("DELETE FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = 8 AND ID_SERIE = 2");
    // Once the row is deleted, the read raises this message instead of returning an empty row.
    EXPECT_EQ(vt::MensagemDe([&] { lifecycle::LerLinhaManifesto(b_.dtm(), 8, serie); }),
              "MDF-e não encontrado.");
}

// The status notice's text comes from cStat, xMotivo, xObs and TMed. 107 is informational with
// "Mensagem" and the mean time. 108 adds xObs, while 109 omits it even when xObs is set. 0 gives
// the blank-answer text. Any other code gets an "indisponível" prefix with an informational icon.
TEST(AvisoStatusServico, TextAndIconByStatus) {
    engine::TMotorMDFe motor;
    auto& s = motor.WebServices().StatusServico;
    s.xMotivo = "Servico em Operacao";
    s.TMed = 1;
    const struct {
        int cStat;
        std::string xObs, texto;
        Icone icone;
    } casos[] = {
        {107, "", "Código:107\rMensagem: Servico em Operacao\rTempo médio: 1 segundo(s)",
         Icone::Informacao},
        {108, "volta logo", "Código:108\rMotivo: Servico em Operacao\rvolta logo", Icone::Erro},
        {109, "", "Código:109\rMotivo: Servico em Operacao", Icone::Erro},
        {0, "", "Webservice indisponível ou retorno em branco, tente novamente!",
         Icone::Informacao},
        {999, "x", "Webservice indisponível:\rCódigo:999\rMotivo: Servico em Operacao\rx",
         Icone::Informacao},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        // One motor object is reused, so each case overwrites cStat and xObs while xMotivo and
        // TMed stay fixed.
        s.cStat = c.cStat;
        s.xObs = c.xObs;
        const lifecycle::Aviso a = lifecycle::AvisoStatusServico(s);
        EXPECT_EQ(a.texto, c.texto);
        EXPECT_EQ(a.icone, c.icone);
    }
}

TEST(LoteEvento, TenDigitsBeyond32Bits) {
    // The lot is yymmddhhmm with seconds dropped: 2025-03-08 10:07:59 gives 25, 03, 08, 10, 07, so
    // 2503081007.
    EXPECT_EQ(lifecycle::LoteEvento(DateTime::fromParts(2025, 3, 8, 10, 7, 59)), 2503081007LL);
    // A late value such as 2099-12-31 23:59 gives 9912312359, which is above the 32-bit limit
    // 2147483647, so the lot must be 64-bit.
    EXPECT_GT(lifecycle::LoteEvento(DateTime::fromParts(2099, 12, 31, 23, 59)), 2147483647LL);
}

TEST(PeriodoPadrao, MonthOfTheDayThirtyDaysBefore) {
    // The period is the whole month of the day 30 days earlier. 15 March minus 30 days is 13
    // February, so the period runs from 1 to 28 February 2025.
    const auto p = lifecycle::PeriodoPadrao(DateTime::fromParts(2025, 3, 15, 14, 0));
    EXPECT_EQ(p.inicial, DateTime::fromParts(2025, 2, 1));
    EXPECT_EQ(p.final, DateTime::fromParts(2025, 2, 28));
    // 10 January minus 30 days is 11 December of the year before, so the period crosses the year
    // boundary.
    const auto q = lifecycle::PeriodoPadrao(DateTime::fromParts(2025, 1, 10));
    EXPECT_EQ(q.inicial, DateTime::fromParts(2024, 12, 1));
    EXPECT_EQ(q.final, DateTime::fromParts(2024, 12, 31));
    // The name is the CNPJ's digits, then "_XML_", then the start and end dates as yyyymmdd joined
    // by "_".
    EXPECT_EQ(lifecycle::NomeZipProposto("11.222.333/0001-81", q),
              "11222333000181_XML_20241201_20241231");
}

// For each case the authority's consultation code changes and the result is checked. 100 keeps "E"
// and stores the returned protocol. 110 and 302 store "D". 101 stores "C" with the cancellation
// protocol and the raw answer. 217 is not mapped, so nothing is stored and the error notice quotes
// the code.
TEST_F(ManutencaoTest, SituationQueryStoresWhatTheAuthorityAnswers) {
    const int numero = autorizado();
    const std::string xmlAutorizado = xml(numero);
    const std::string chave = coluna(numero, "XML_CHAVE");
    const struct {
        int cStat;
        std::string situacao, motivo, texto, titulo;
        Icone icone;
    } casos[] = {
        {100, "E", lifecycle::kXMotivoAutorizado,
         "MDF-e autorizado para uso.\r\rChave de acesso: \r" + chave, "Autorizado",
         Icone::Informacao},
        {110, "D", "110 - MDF-e denegado", "MDF-e denegado.\r\rChave de acesso: \r" + chave,
         "Denegado", Icone::Informacao},
        {302, "D", "302 - Irregularidade fiscal do destinatário",
         "MDF-e denegado.\r\rChave de acesso: \r" + chave, "Denegado", Icone::Informacao},
        {101, "C", lifecycle::kXMotivoCanceladoConsulta,
         "MDF-e cancelado.\r\rChave de acesso: " + chave, "Cancelado", Icone::Informacao},
        // Not in the table: nothing changes, the error notice carries the service's message.
        {217, "E", "Autorizado o uso do MDF-e",
         std::string(lifecycle::kMsgConsultaNaoConfirmada) +
             "\r\n\r\nMotivo 217\r\n\r\nChave de acesso: \r\n" + chave,
         "Erro", Icone::Erro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        // Each case starts from the same authorised state, so one case's stored result does not
        // carry into the next.
        b_.cnx().execute("UPDATE MDFE SET ID_SITUACAO = 'E', XML_XMOTIVO = 'Autorizado o uso do "
                         "MDF-e', XML_STATUS_CODIGO = 100, XML_CANC_STRING = NULL");
        b_.gravar();
        autoridade_.cStatConsulta = c.cStat;
        const auto r = lifecycle::ConsultarSituacao(b_.dtm(), numero, 1);
        // gravado reports whether the row was rewritten; only the unmapped 217 leaves it false.
        EXPECT_EQ(r.gravado, c.cStat != 217);
        EXPECT_EQ(r.aviso.texto, c.texto);
        EXPECT_EQ(r.aviso.titulo, c.titulo);
        EXPECT_EQ(r.aviso.icone, c.icone);
        // Rolling back the fixture's own transaction and still reading the new values shows that
        // ConsultarSituacao committed its write.
        b_.cnx().RollbackRetaining(); // what was stored was committed
        EXPECT_EQ(coluna(numero, "ID_SITUACAO"), c.situacao);
        EXPECT_EQ(coluna(numero, "XML_XMOTIVO"), c.motivo);
        EXPECT_EQ(coluna(numero, "XML_STATUS_CODIGO"),
                  c.cStat == 217 ? "100" : std::to_string(c.cStat));
        EXPECT_EQ(coluna(numero, "XML_CHAVE"), chave);
        if (c.cStat == 101) {
            EXPECT_EQ(coluna(numero, "XML_CANC_PROTOCOLO"), "931250000000777");
            // The whole consultation answer is kept as the cancellation text when the query finds
            // the manifest cancelled.
            EXPECT_THAT(coluna(numero, "XML_CANC_STRING"), HasSubstr("<retConsSitMDFe"));
        } else {
            EXPECT_EQ(coluna(numero, "XML_CANC_STRING"), "");
        }
        if (c.cStat == 100) {
            EXPECT_THAT(coluna(numero, "XML_STRING_PROTOCOLO"),
                        HasSubstr("<nProt>931250000000001"));
        }
    }
    // A protocol XML of blanks counts as missing, so the query refuses before calling the
    // authority.
    b_.cnx().execute("UPDATE MDFE SET XML_STRING_PROTOCOLO = '  '");
    b_.gravar();
    EXPECT_EQ(vt::MensagemDe([&] { lifecycle::ConsultarSituacao(b_.dtm(), numero, 1); }),
              lifecycle::kMsgXmlNaoEncontrado);
}

// Situations "E" and "F" print plainly, the second without preview and marked closed. "C" prints
// with the cancellation protocol from the fifth field. "D" does not print at all, which is why
// four calls leave three records.
TEST_F(ManutencaoTest, PreviewAndPrintBySituation) {
    const int numero = autorizado();
    const int aberto = b_.rodoviarioCompleto();
    const std::string x = xml(numero);
    const std::string chave = coluna(numero, "XML_CHAVE");
    damdfe_.impressoes.clear();
    using I = DAMDFeArquivo::Impressao;
    const std::string autorizadoNoXml = "931250000000001|" + chave;

    lifecycle::ImprimirManifesto(b_.dtm(), {numero, 1, "E", x, ""}, true);
    lifecycle::ImprimirManifesto(b_.dtm(), {numero, 1, "F ", x, ""}, false);
    // The fifth field is the cancellation protocol that the cancelled print shows.
    lifecycle::ImprimirManifesto(b_.dtm(), {numero, 1, "C", x, "931250000000099"}, true);
    lifecycle::ImprimirManifesto(b_.dtm(), {numero, 1, "D", x, ""}, true);
    ASSERT_EQ(damdfe_.impressoes.size(), 3u);
    EXPECT_EQ(damdfe_.impressoes[0], (I{true, false, false, "", {autorizadoNoXml}}));
    EXPECT_EQ(damdfe_.impressoes[1], (I{false, false, true, "", {autorizadoNoXml}}));
    EXPECT_EQ(damdfe_.impressoes[2], (I{true, true, false, "931250000000099", {autorizadoNoXml}}));
    // The cancellation protocol is cleared from the DAMDFE after that print, so later prints do
    // not show it.
    EXPECT_EQ(damdfe_.Protocolo, ""); // no other manifest shows it

    // An open manifest is built and signed for its preview: key, no protocol.
    lifecycle::ImprimirManifesto(b_.dtm(), {aberto, 1, "A", "", ""}, true);
    ASSERT_EQ(damdfe_.impressoes.size(), 4u);
    ASSERT_EQ(damdfe_.impressoes[3].manifestos.size(), 1u);
    EXPECT_THAT(damdfe_.impressoes[3].manifestos[0], StartsWith("|"));
    // No protocol plus "|" plus a 44-character key gives 45 characters.
    EXPECT_EQ(damdfe_.impressoes[3].manifestos[0].size(), 45u);
    EXPECT_THAT(b_.dtm().MotorMDFe.Manifestos().Items(0).XMLAssinadoAtual(),
                HasSubstr("<Signature"));
}

// ExportarXML writes the given XML to the given path and returns that path. ExportarPDF writes
// "<key>-mdfe.pdf" into the chosen folder, or into a sub-folder when the PDF path is split by
// CNPJ, and returns where the file went. Both announce the full file name in an "Informação"
// dialog.
TEST_F(ManutencaoTest, ExportsOfTheStoredXml) {
    const int numero = autorizado();
    const std::string x = xml(numero);
    const std::string chave = coluna(numero, "XML_CHAVE");
    vt::TempDir destino;

    // Each export tells where the file went, by its full name.
    const auto avisoDe = [&](const std::filesystem::path& arquivo) {
        ASSERT_NE(b_.dialogos().ultimo(), nullptr);
        EXPECT_EQ(b_.dialogos().ultimo()->texto, "Arquivo gravado em:\r" + arquivo.string());
        EXPECT_EQ(b_.dialogos().ultimo()->titulo, "Informação");
    };
    EXPECT_EQ(lifecycle::ExportarXML(b_.dtm(), x, (destino.path() / (chave + "-mdfe.xml")).string()),
              (destino.path() / (chave + "-mdfe.xml")).string());
    avisoDe(destino.path() / (chave + "-mdfe.xml"));
    const std::string gravado = vt::ReadFile(destino.path() / (chave + "-mdfe.xml"));
    EXPECT_THAT(gravado, HasSubstr("<nProt>931250000000001</nProt>"));
    EXPECT_EQ(vt::ErrosDeSchema(gravado, vt::SchemaOficial("procMDFe_v3.00.xsd")), "");
    // The XML export leaves no manifest loaded in the engine.
    EXPECT_EQ(b_.dtm().MotorMDFe.Manifestos().Count(), 0u);

    lifecycle::ExportarPDF(b_.dtm(), {numero, 1, "E", x, ""}, destino.path().string());
    EXPECT_EQ(vt::ReadFile(destino.path() / (chave + "-mdfe.pdf")), "%PDF-1.4 " + chave);
    avisoDe(destino.path() / (chave + "-mdfe.pdf"));

    // With the PDF folder split by CNPJ the file lands below the folder chosen: the message
    // names that sub-folder.
    auto& damdfe = *b_.dtm().MotorMDFe.DAMDFE();
    auto& arquivos = b_.dtm().MotorMDFe.Configuracoes().Arquivos();
    // Both flags plus an empty OrdenacaoPath make the engine put the PDF in a sub-folder below the
    // chosen one.
    damdfe.UsaSeparadorPathPDF = true;
    arquivos.SepararPorCNPJ = true;
    arquivos.OrdenacaoPath.clear();
    const std::string escrito =
        lifecycle::ExportarPDF(b_.dtm(), {numero, 1, "E", x, ""}, destino.path().string());
    // Settings are restored right after the call so the checks below and later steps run with the
    // plain layout.
    damdfe.UsaSeparadorPathPDF = false;
    arquivos.SepararPorCNPJ = false;
    arquivos.OrdenacaoPath.clear();
    EXPECT_EQ(escrito.rfind(destino.path().string() + "/", 0), 0u) << escrito;
    // The file is inside the chosen folder but not directly in it.
    EXPECT_NE(std::filesystem::path(escrito).parent_path(), destino.path()) << escrito;
    EXPECT_EQ(vt::ReadFile(escrito), "%PDF-1.4 " + chave);
    avisoDe(escrito);

    // An empty XML is refused with the same message as a missing stored XML, before anything is
    // written.
    EXPECT_EQ(vt::MensagemDe([&] { lifecycle::ExportarXML(b_.dtm(), "", "x.xml"); }),
              lifecycle::kMsgXmlNaoEncontrado);
}

// Transmission first asks for confirmation. A "no" returns false without any SOAP request. A "yes"
// sends the manifest, stores "E" and leaves the DAMDFE in preview mode. The first question asked
// is the validation prompt.
TEST_F(ManutencaoTest, TransmitAsksFirst) {
    const int numero = b_.rodoviarioCompleto();
    b_.dialogos().responder(false);
    EXPECT_FALSE(lifecycle::TransmitirManifesto(b_.dtm(), numero, 1));
    EXPECT_TRUE(servidor_.pedidosSoap().empty());
    b_.dialogos().responder(true);
    EXPECT_TRUE(lifecycle::TransmitirManifesto(b_.dtm(), numero, 1));
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "E");
    EXPECT_TRUE(damdfe_.MostraPreview);
    const auto& perguntas = b_.dialogos().registros();
    ASSERT_FALSE(perguntas.empty());
    EXPECT_EQ(perguntas[0].texto, lifecycle::kPerguntaValidar);
    EXPECT_EQ(perguntas[0].titulo, "Confirmação");
}

// The loopback authority answers the status service with 107 and a mean time of 1, so the info
// notice shows the "Mensagem" form.
TEST_F(ManutencaoTest, ServiceStatusIsShown) {
    lifecycle::ConsultarStatusServico(b_.dtm());
    ASSERT_NE(mensagem(), nullptr);
    EXPECT_EQ(mensagem()->texto,
              "Código:107\rMensagem: Servico em Operacao\rTempo médio: 1 segundo(s)");
    EXPECT_EQ(mensagem()->icone, Icone::Informacao);
}

// The justification is trimmed before its length is checked. "  14 caracteres!  " becomes 14
// characters and is refused before any question, while "quinze caracter" has exactly 15 and
// passes. The event sent carries the trimmed text, while the event row stores it untrimmed. The
// situation row and the event row are committed together.
TEST_F(ManutencaoTest, CancellationStoresSituationAndEventTogether) {
    const int numero = autorizado();
    const std::string x = xml(numero);

    // Too short once trimmed: refused before anything is asked or sent.
    EXPECT_EQ(vt::MensagemDe([&] { lifecycle::Cancelar(b_.dtm(), x, "  14 caracteres!  "); }),
              lifecycle::kMsgJustificativaCurta);
    // The operator declines.
    b_.dialogos().responder(false);
    // Passing the length check and then declining returns false without any event sent.
    EXPECT_FALSE(lifecycle::Cancelar(b_.dtm(), x, "quinze caracter"));
    EXPECT_TRUE(autoridade_.eventos.empty());

    const std::string justificativa = " erro de digitac ";
    // 17 characters with the outer blanks, 15 without, so this justification only passes because
    // the check uses the trimmed length.
    ASSERT_EQ(justificativa.size(), 17u);
    b_.dialogos().responder(true);
    ASSERT_TRUE(lifecycle::Cancelar(b_.dtm(), x, justificativa));

    ASSERT_EQ(autoridade_.eventos.size(), 1u);
    const std::string& pedido = autoridade_.eventos[0];
    EXPECT_THAT(pedido, HasSubstr("<tpEvento>110111</tpEvento>"));
    // The document's text type admits no outer blanks: the event carries it trimmed, the
    // event row keeps it as typed.
    EXPECT_THAT(pedido, HasSubstr("<xJust>erro de digitac</xJust>"));
    EXPECT_THAT(pedido, HasSubstr("<nProt>931250000000001</nProt>"));

    // Rolling back here and still reading the cancellation shows that Cancelar committed its
    // write.
    b_.cnx().RollbackRetaining();
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "C");
    EXPECT_EQ(coluna(numero, "XML_STATUS_CODIGO"), "135");
    EXPECT_EQ(coluna(numero, "XML_XMOTIVO"), "101 - MDF-e canceladoa");
    EXPECT_EQ(coluna(numero, "XML_CANC_PROTOCOLO"), "931250000000099");
    EXPECT_THAT(coluna(numero, "XML_CANC_STRING"), HasSubstr("931250000000099"));
    const DateTime registro = DateTime::fromParts(2025, 3, 8, 10, 0, 5);
    // The lot has the ten-digit yymmddhhmm form of LoteEvento, and the registration time is the
    // authority's and serves as both the event time and the protocol time.
    EXPECT_EQ(eventos(numero),
              (std::vector<std::tuple<std::string, std::string, std::int64_t, DateTime, DateTime>>{
                  {"CANC", justificativa, 2503070905LL, registro, registro}}));
    ASSERT_NE(mensagem(), nullptr);
    EXPECT_EQ(mensagem()->texto, lifecycle::kMsgCancelamentoEfetuado);
    EXPECT_EQ(mensagem()->titulo, "Cancelamento efetuado com sucesso!");
}

// DadosParaEncerramento pads the number to 6 digits, so manifest 7 gives "000007", and pads the
// series to 3 digits. The closing event uses the first unloading municipality. Its cUF is cMun /
// 100000, the first two digits of a seven-digit code (1234567 gives 12).
TEST_F(ManutencaoTest, ClosingUsesTheFirstUnloadingMunicipality) {
    const int numero = autorizado();
    const std::string x = xml(numero);
    const auto dados = lifecycle::DadosParaEncerramento(b_.dtm(), x);
    EXPECT_EQ(dados.numero.size(), 6u);
    EXPECT_EQ(dados.numero,
              std::string(6 - std::to_string(numero).size(), '0') + std::to_string(numero));
    EXPECT_EQ(dados.serie, "001");
    const int cMun =
        b_.dtm().MotorMDFe.Manifestos().Items(0).MDFe().infDoc.infMunDescarga[0].cMunDescarga;

    b_.dialogos().responder(true);
    ASSERT_TRUE(lifecycle::Encerrar(b_.dtm(), x));
    ASSERT_EQ(autoridade_.eventos.size(), 1u);
    const std::string& pedido = autoridade_.eventos[0];
    EXPECT_THAT(pedido, HasSubstr("<tpEvento>110112</tpEvento>"));
    EXPECT_THAT(pedido, HasSubstr("<dtEnc>2025-03-07</dtEnc>"));
    EXPECT_THAT(pedido, HasSubstr("<cUF>" + std::to_string(cMun / 100000) + "</cUF>"));
    EXPECT_THAT(pedido, HasSubstr("<cMun>" + std::to_string(cMun) + "</cMun>"));

    b_.cnx().RollbackRetaining();
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "F");
    EXPECT_EQ(coluna(numero, "XML_STATUS_CODIGO"), "101");
    EXPECT_EQ(coluna(numero, "XML_XMOTIVO"), "101 - MDF-e Encerrada");
    ASSERT_EQ(eventos(numero).size(), 1u);
    EXPECT_EQ(std::get<0>(eventos(numero)[0]), "ENC");
    EXPECT_EQ(std::get<1>(eventos(numero)[0]), "Encerramento");

    // The query that follows a closing: the authority's "closed" changes nothing.
    autoridade_.cStatConsulta = 132;
    const auto r = lifecycle::ConsultarSituacao(b_.dtm(), numero, 1);
    EXPECT_FALSE(r.gravado);
    EXPECT_EQ(r.aviso.titulo, "Encerrado");
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "F");
}

// Two failures are checked. A refused event (631) raises the authority's fields as an error. A
// database that rejects the event insert raises kMsgErroGravarEvento followed by the database's
// own text. Afterwards the row is still "E"/100 with no events, so the situation is written only
// with its event.
TEST_F(ManutencaoTest, RefusedOrUnrecordedEventsLeaveNothingWritten) {
    const int numero = autorizado();
    const std::string x = xml(numero);

    autoridade_.cStatEvento = 631;
    b_.dialogos().responder(true);
    const std::string recusa =
        vt::MensagemDe([&] { lifecycle::Cancelar(b_.dtm(), x, "Erro na digitacao dos dados"); });
    EXPECT_EQ(recusa, "Ocorreram erros ao tentar efetuar o cancelamento:\r\nLote: 0\r\nAmbiente: "
                      "2\r\nOrgao: 0\r\nStatus: 631\r\nMotivo: Rejeicao: Duplicidade de evento")
        << recusa;

    autoridade_.cStatEvento = 135;
    // The trigger makes every insert into MDFE_EVENTO fail, so only the event write can cause the
    // closing's error.
    b_.cnx().execute("CREATE EXCEPTION E_TESTE_RECUSA 'Gravação recusada pelo banco'");
    b_.cnx().execute("CREATE TRIGGER T_TESTE_RECUSA FOR MDFE_EVENTO BEFORE INSERT AS BEGIN "
                     "EXCEPTION E_TESTE_RECUSA; END");
    b_.gravar();
    b_.dialogos().responder(true);
    const std::string banco = vt::MensagemDe([&] { lifecycle::Encerrar(b_.dtm(), x); });
    EXPECT_THAT(banco, StartsWith(std::string(lifecycle::kMsgErroGravarEvento) + "\r\n"));
    EXPECT_THAT(banco, HasSubstr("Gravação recusada pelo banco"));

    // Even after rolling back the fixture's transaction, nothing of either attempt is found.
    b_.cnx().RollbackRetaining();
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "E");
    EXPECT_EQ(coluna(numero, "XML_STATUS_CODIGO"), "100");
    EXPECT_TRUE(eventos(numero).empty());
}

TEST(CorpoEmailMDFe, NumberAndSeriesWithLeadingZeros) {
    mdfe::TMDFe m;
    m.Ide.nMDF = 42;
    m.Ide.serie = 1;
    m.Ide.dhEmi = DateTime::fromParts(2025, 3, 7, 9, 5);
    m.emit.xNome = "EMPRESA TESTE LTDA";
    m.emit.enderEmit.xMun = "BELO HORIZONTE";
    m.emit.enderEmit.UF = "MG";
    m.procMDFe.dhRecbto = DateTime::fromParts(2025, 3, 8, 1, 2);
    const auto corpo = lifecycle::CorpoEmailMDFe(m);
    EXPECT_EQ(corpo[3], "Número:000000042");
    EXPECT_EQ(corpo[4], "Série: 001");
    EXPECT_EQ(corpo[5], "Data de Emissão: 07/03/2025");
    EXPECT_EQ(corpo[8], "Autorizado em: 08/03/2025");
    EXPECT_THAT(corpo, ::testing::Contains("BELO HORIZONTE/MG"));
    EXPECT_THAT(corpo, ::testing::Contains(std::string(30, '-')));
    EXPECT_EQ(lifecycle::AssuntoEmailMDFe(m),
              "Manifesto Eletrônico de Documentos Fiscais: EMPRESA TESTE LTDA");
}

// The names inside a ZIP file, read by an independent tool.
std::vector<std::string> EntradasZip(const fs::path& zip) {
    // Each line is an entry name, a space and its compression type. In Python's zipfile, 8 is
    // ZIP_DEFLATED. The lines are sorted so the comparison does not depend on the order entries
    // were written.
    const auto r =
        vt::Executar("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                     "print('\\n'.join(sorted(i.filename + ' ' + str(i.compress_type) "
                     "for i in z.infolist())))\" " +
                     vt::Aspas(zip));
    // A failed run is reported, but whatever was printed is still parsed.
    EXPECT_EQ(r.status, 0) << r.saida;
    std::vector<std::string> nomes;
    std::string linha;
    std::istringstream in(r.saida);
    while (std::getline(in, linha)) {
        // Blank lines are skipped, so the final newline, or the empty line an empty archive
        // prints, adds no entry.
        if (!linha.empty())
            nomes.push_back(linha);
    }
    return nomes;
}

std::string LerDoZip(const fs::path& zip, const std::string& nome) {
    // Writes the entry's raw bytes to stdout, so the comparison is byte-exact, including line
    // endings.
    const auto r =
        vt::Executar("python3 -c \"import sys; import zipfile; "
                     "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\" " +
                     vt::Aspas(zip) + " " + vt::Aspas(nome));
    return r.saida;
}

// Adds a loopback SMTP server to the base fixture and points the mail settings at it. smtp_ is a
// member, so its port is known before the constructor body runs.
class EmailTest : public ManutencaoTest {
protected:
    EmailTest() {
        b_.configuracao({{"EMAIL_SERVIDOR", " 127.0.0.1 "}, {"EMAIL_PORTA", smtp_.porta()}});
    }
    // Captures every message sent, with subject, addresses, text and attachments readable by name.
    ServidorSmtpTeste smtp_{ServidorSmtpTeste::Opcoes{}};
};

// A blank recipient is refused before anything is sent. A valid one sends one message with read
// confirmation and two attachments. The XML one, "<key>-mdfe.xml", holds the document with its
// protocol and is schema-valid. The PDF one, "<key>-mdfe.pdf", is written by the recording DAMDFE.
TEST_F(EmailTest, OneManifestWithItsXmlAndPdf) {
    const int numero = autorizado();
    const std::string x = xml(numero);
    const std::string chave = coluna(numero, "XML_CHAVE");

    lifecycle::OpcoesEmailMDFe opcoes;
    opcoes.destinatario = "   ";
    EXPECT_EQ(vt::MensagemDe([&] { lifecycle::EnviarEmailMDFe(b_.dtm(), x, opcoes); }),
              lifecycle::kMsgDestinatarioNaoInformado);

    opcoes.destinatario = "cliente@exemplo.com.br";
    opcoes.anexarPdf = true;
    opcoes.confirmacaoLeitura = true;
    ASSERT_TRUE(lifecycle::EnviarEmailMDFe(b_.dtm(), x, opcoes)) << mensagem()->texto;
    ASSERT_NE(mensagem(), nullptr);
    EXPECT_EQ(mensagem()->texto, lifecycle::kMsgEnviadoComSucessoEmail);

    ASSERT_EQ(smtp_.mensagens(), 1);
    const auto m = smtp_.mensagem(1);
    EXPECT_EQ(m.assunto, "Manifesto Eletrônico de Documentos Fiscais: EMPRESA TESTE LTDA");
    EXPECT_THAT(m.para, HasSubstr("cliente@exemplo.com.br"));
    EXPECT_FALSE(m.confirmacao.empty());
    EXPECT_THAT(m.texto, HasSubstr("Chave de acesso: " + chave));
    EXPECT_THAT(m.texto, HasSubstr("Número do protocolo: 931250000000001"));
    const std::string anexoXml = m.anexo(chave + "-mdfe.xml");
    EXPECT_THAT(anexoXml, HasSubstr("<nProt>931250000000001</nProt>"));
    EXPECT_EQ(vt::ErrosDeSchema(anexoXml, vt::SchemaOficial("procMDFe_v3.00.xsd")), "");
    EXPECT_EQ(m.anexo(chave + "-mdfe.pdf"), "%PDF-1.4 " + chave);
}

// With no listener on port 1 the send fails. The error is shown in a message with the Erro title
// and icon, and the wait indicator is hidden again, so the caller can keep its dialog open.
TEST_F(EmailTest, SendingFailureIsShownAndKeepsTheDialogOpen) {
    const int numero = autorizado();
    b_.configuracao({{"EMAIL_PORTA", 1}}); // nothing listens there
    lifecycle::OpcoesEmailMDFe opcoes;
    opcoes.destinatario = "cliente@exemplo.com.br";
    EXPECT_FALSE(lifecycle::EnviarEmailMDFe(b_.dtm(), xml(numero), opcoes));
    ASSERT_NE(mensagem(), nullptr);
    EXPECT_THAT(mensagem()->texto,
                StartsWith(std::string(lifecycle::kMsgErroEnviarMDFe) + "\r\n\r\n"));
    EXPECT_EQ(mensagem()->titulo, "Erro");
    EXPECT_EQ(mensagem()->icone, Icone::Erro);
    EXPECT_FALSE(b_.dialogos().esperaVisivel());
}

// Every manifest the authority authorised in the period: authorised, closed, and cancelled with
// its cancellation event; each file holds the document with its protocol. A manifest without a
// stored protocol is listed, not exported.
TEST_F(EmailTest, PeriodExportZipsTheAuthorisedManifestsWithTheirProtocolsAndMailsThem) {
    // Six authorised manifests are stored, then rearranged for one period export. One is moved to
    // the last minute of March, one is moved into April, one is closed, and one is cancelled. One
    // gets its unsigned XML as its protocol XML, and one gets an unknown tpAmb code.
    const int ultimoDia = autorizado();
    const int encerrado = autorizado();
    const int cancelado = autorizado();
    const int semProtocolo = autorizado();
    const int abril = autorizado();
    // Stored by another program with a code the layout does not know: its XML goes into the
    // archive all the same, without a PDF, and the operator is told which one.
    const int ilegivel = autorizado();
    std::string estranho = xml(ilegivel);
    // 16 is the length of "<tpAmb>2</tpAmb>", so exactly that tag is swapped for the unknown code.
    estranho.replace(estranho.find("<tpAmb>2</tpAmb>"), 16, "<tpAmb>7</tpAmb>");
    b_.cnx().execute("UPDATE MDFE SET XML_STRING_PROTOCOLO = :X WHERE ID_MDFE = :N",
                     {{"X", estranho}, {"N", ilegivel}});
    b_.dialogos().responder(true);
    ASSERT_TRUE(lifecycle::Encerrar(b_.dtm(), xml(encerrado)));
    b_.dialogos().responder(true);
    ASSERT_TRUE(lifecycle::Cancelar(b_.dtm(), xml(cancelado), "erro de digitacao no MDF-e"));
    const auto executar = [&](const std::string& sql, int numero) {
        b_.cnx().execute(sql + " WHERE ID_MDFE = " + std::to_string(numero));
    };
    executar("UPDATE MDFE SET DATAHORA_EMISSAO = '2025-03-31 23:59:00'", ultimoDia);
    // The protocol column now holds the document without its protocol, which the export lists as
    // not included.
    executar("UPDATE MDFE SET XML_STRING_PROTOCOLO = XML_STRING", semProtocolo);
    // Midnight of 1 April falls outside a period that ends on 31 March, while 23:59 on 31 March
    // falls inside it.
    executar("UPDATE MDFE SET DATAHORA_EMISSAO = '2025-04-01 00:00:00'", abril);
    b_.gravar();
    b_.dialogos().limpar();

    // The export prints through its own DAMDFE, not the fixture's, and writes its PDFs to its
    // working folder.
    lifecycle::TExportacaoXml exportacao(b_.dtm(), std::make_unique<DAMDFeArquivo>());
    lifecycle::OpcoesExportacao opcoes;
    opcoes.destinatario = "contador@exemplo.com.br";
    opcoes.periodo = {DateTime::fromParts(2025, 3, 1), DateTime::fromParts(2025, 3, 31)};
    opcoes.anexarPdf = true;

    // An existing file chosen is replaced.
    vt::TempDir destino;
    const fs::path zip = destino.write("backup.zip", "conteúdo antigo");
    std::vector<std::string> propostos;
    // The chooser receives the proposed name and returns the file to write; here it returns an
    // existing file, which gets replaced.
    EXPECT_TRUE(exportacao.Enviar(opcoes, [&](const std::string& proposto) {
        propostos.push_back(proposto);
        return std::optional<std::string>(zip.string());
    }));

    EXPECT_EQ(propostos, std::vector<std::string>{"11222333000181_XML_20250301_20250331"});
    const std::string k1 = coluna(ultimoDia, "XML_CHAVE");
    const std::string kF = coluna(encerrado, "XML_CHAVE");
    const std::string kC = coluna(cancelado, "XML_CHAVE");
    const std::string kI = coluna(ilegivel, "XML_CHAVE");
    const std::string evento = "ID110111" + kC + "01-procEventoMDFe.xml";
    // Expected entries: XML and PDF for the last-day, closed and cancelled manifests, the
    // cancellation event, and only the XML for the one with the unknown code. The April one and
    // the one without a protocol are absent. All are deflated.
    std::vector<std::string> esperado = {
        "MDFE/" + k1 + "-mdfe.pdf 8", "MDFE/" + k1 + "-procMDFe.xml 8",
        "MDFE/" + kF + "-mdfe.pdf 8", "MDFE/" + kF + "-procMDFe.xml 8",
        "MDFE/" + kC + "-mdfe.pdf 8", "MDFE/" + kC + "-procMDFe.xml 8",
        "MDFE/" + evento.substr(2) + " 8", "MDFE/" + kI + "-procMDFe.xml 8"};
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(EntradasZip(zip), esperado);
    // The document with its protocol, as the schema of the processed manifest wants it.
    const std::string proc = LerDoZip(zip, "MDFE/" + k1 + "-procMDFe.xml");
    // The stored document is written unchanged, followed by a CRLF.
    EXPECT_EQ(proc, xml(ultimoDia) + "\r\n");
    EXPECT_EQ(vt::ErrosDeSchema(proc, vt::SchemaOficial("procMDFe_v3.00.xsd")), "");
    const std::string cancelamento = LerDoZip(zip, "MDFE/" + evento.substr(2));
    EXPECT_THAT(cancelamento, HasSubstr("<tpEvento>110111</tpEvento>"));
    EXPECT_THAT(cancelamento, HasSubstr("<nProt>931250000000099</nProt>"));
    // The cancelled and closed PDFs carry their marks, which shows the DAMDFE flags are set per
    // manifest during the export.
    EXPECT_EQ(LerDoZip(zip, "MDFE/" + kC + "-mdfe.pdf"),
              "%PDF-1.4 " + kC + " cancelada 931250000000099");
    EXPECT_EQ(LerDoZip(zip, "MDFE/" + kF + "-mdfe.pdf"), "%PDF-1.4 " + kF + " encerrado");
    EXPECT_EQ(exportacao.ArquivoZip(), zip.string());
    EXPECT_THAT(exportacao.PastaTrabalho(),
                StartsWith((fs::temp_directory_path() / "VBS_DIR_250307090501_").string()));
    // The working folder is named after the run's time and removed once the ZIP is made.
    EXPECT_FALSE(fs::exists(exportacao.PastaTrabalho()));

    ASSERT_EQ(smtp_.mensagens(), 1);
    const auto m = smtp_.mensagem(1);
    EXPECT_EQ(m.assunto, "Arquivos XML.");
    EXPECT_THAT(m.para, HasSubstr("contador@exemplo.com.br"));
    EXPECT_THAT(m.de, HasSubstr("fiscal@teste.com.br"));
    EXPECT_THAT(m.texto, HasSubstr("periodo de: 01/03/2025 - 31/03/2025"));
    EXPECT_THAT(m.texto, HasSubstr("CNPJ: 11.222.333/0001-81"));
    // The attachment takes the chosen file's name and its bytes as written.
    EXPECT_EQ(m.anexo("backup.zip"), vt::ReadFile(zip));
    ASSERT_NE(mensagem(), nullptr);
    // The notice lists each manifest left out with its reason, then each one whose PDF failed with
    // the parser's error, and uses a warning icon.
    EXPECT_EQ(mensagem()->texto,
              std::string(lifecycle::kMsgEnviadoComSucessoEmail) + "\r\n\r\n" +
                  lifecycle::kMsgNaoIncluidos + "\r\nMDF-e " + std::to_string(semProtocolo) +
                  ", série 1 (chave " + coluna(semProtocolo, "XML_CHAVE") +
                  "): " + lifecycle::kMotivoSemProtocolo + "\r\n\r\n" +
                  lifecycle::kMsgPdfNaoGerado + "\r\nMDF-e " + std::to_string(ilegivel) +
                  ", série 1 (chave " + kI + "): Tag <tpAmb> com código desconhecido: \"7\"");
    EXPECT_EQ(mensagem()->icone, Icone::Aviso);

    // A later run whose file dialog is cancelled mails nothing, not even the ZIP of before.
    EXPECT_FALSE(exportacao.Enviar(opcoes, [](const std::string&) { return std::nullopt; }));
    EXPECT_EQ(smtp_.mensagens(), 1);
    EXPECT_EQ(mensagem()->texto, lifecycle::kMsgArquivoNaoEscolhido);
    EXPECT_FALSE(fs::exists(exportacao.PastaTrabalho()));
}

// Invalid input raises an error before the file chooser is called: an inverted period, a blank
// recipient, or a period with no manifests. Later failures return false, and each of them leaves
// the mail count at one, from the single good run. These are a cancelled chooser, a ZIP path in a
// missing folder, an interrupted progress, a key that cannot name a file, and a period where
// nothing can be exported.
TEST_F(EmailTest, PeriodExportRefusalsAndFailuresMailNothing) {
    const int numero = autorizado();
    lifecycle::TExportacaoXml exportacao(b_.dtm());
    lifecycle::OpcoesExportacao opcoes;
    opcoes.destinatario = "contador@exemplo.com.br";
    int escolhas = 0;
    const auto cancelar = [&](const std::string&) {
        ++escolhas;
        return std::optional<std::string>();
    };

    const struct {
        const char* nome;
        DateTime inicial, final;
        std::string destinatario, erro;
    } casos[] = {
        {"periodo invertido", DateTime::fromParts(2025, 3, 2), DateTime::fromParts(2025, 3, 1),
         "contador@exemplo.com.br", lifecycle::kMsgPeriodoIncorreto},
        {"sem destinatario", DateTime::fromParts(2025, 3, 1), DateTime::fromParts(2025, 3, 31), " ",
         lifecycle::kMsgDestinatarioNaoInformado},
        {"periodo vazio", DateTime::fromParts(2025, 2, 1), DateTime::fromParts(2025, 2, 28),
         "contador@exemplo.com.br", lifecycle::kMsgSemRegistrosPeriodo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        opcoes.periodo = {c.inicial, c.final};
        opcoes.destinatario = c.destinatario;
        // Each case throws its message, and escolhas stays at zero, so none of them reaches the
        // file dialog.
        EXPECT_EQ(vt::MensagemDe([&] { exportacao.Enviar(opcoes, cancelar); }), c.erro);
    }
    EXPECT_EQ(escolhas, 0);

    // The file dialog cancelled: nothing packed, nothing mailed, nothing left behind.
    opcoes.periodo = {DateTime::fromParts(2025, 3, 7), DateTime::fromParts(2025, 3, 7)};
    opcoes.destinatario = "contador@exemplo.com.br";
    EXPECT_FALSE(exportacao.Enviar(opcoes, cancelar));
    EXPECT_EQ(escolhas, 1);
    ASSERT_NE(mensagem(), nullptr);
    EXPECT_EQ(mensagem()->texto, lifecycle::kMsgArquivoNaoEscolhido);
    EXPECT_FALSE(fs::exists(exportacao.PastaTrabalho()));

    // A packing failure after a good run: the ZIP of the good run is not mailed again.
    vt::TempDir destino;
    const fs::path zip = destino.path() / "periodo.zip";
    EXPECT_TRUE(exportacao.Enviar(
        opcoes, [&](const std::string&) { return std::optional<std::string>(zip.string()); }));
    ASSERT_EQ(smtp_.mensagens(), 1);
    // The folder does not exist, so packing fails after the documents are written; the earlier ZIP
    // is not mailed again.
    EXPECT_FALSE(exportacao.Enviar(opcoes, [&](const std::string&) {
        return std::optional<std::string>((destino.path() / "nao-existe" / "x.zip").string());
    }));
    EXPECT_THAT(mensagem()->texto, StartsWith(std::string(lifecycle::kMsgErroGeracaoArquivos)));
    EXPECT_THAT(mensagem()->texto, ::testing::EndsWith(lifecycle::kMsgEmailNaoEnviado));
    EXPECT_EQ(mensagem()->icone, Icone::Erro);
    EXPECT_EQ(smtp_.mensagens(), 1);

    // Interrupted by the operator: nothing more is written, packed or mailed.
    struct Interrompido final : config::Andamento {
        void etapa(const std::string&) override {}
        void avancar(std::int64_t, std::int64_t) override {}
        void executar(const std::function<void()>& w) override { w(); }
        bool cancelado() const override { return true; }
    } interrompido;
    int escolhidos = 0;
    EXPECT_FALSE(exportacao.Enviar(
        opcoes,
        [&](const std::string&) {
            ++escolhidos;
            return std::optional<std::string>(zip.string());
        },
        interrompido));
    // The chooser is never reached, so the interruption happens while the documents are being
    // written.
    EXPECT_EQ(escolhidos, 0);
    EXPECT_EQ(mensagem()->texto, std::string(lifecycle::kMsgErroGravarDocumentos) + "\r\n" +
                                     lifecycle::kMsgExportacaoInterrompida + "\r\n\r\n" +
                                     lifecycle::kMsgEmailNaoEnviado);
    EXPECT_EQ(smtp_.mensagens(), 1);

    // A key that cannot name a file: nothing written or mailed, the chosen file as it was.
    const fs::path anterior = destino.write("anterior.zip", "conteúdo anterior");
    // Every key becomes a relative path that would leave the working folder, so writing the first
    // document fails.
    b_.cnx().execute("UPDATE MDFE SET XML_CHAVE = '../fora' WHERE ID_EMPRESA = 1");
    b_.gravar();
    b_.dialogos().limpar();
    EXPECT_FALSE(exportacao.Enviar(opcoes, [&](const std::string&) {
        return std::optional<std::string>(anterior.string());
    }));
    // A single dialog, the error notice, is shown: no file dialog and no success message.
    ASSERT_EQ(b_.dialogos().registros().size(), 1u);
    EXPECT_EQ(mensagem()->texto, std::string(lifecycle::kMsgErroGravarDocumentos) +
                                     "\r\nChave de acesso inválida: ../fora\r\n\r\n" +
                                     lifecycle::kMsgEmailNaoEnviado);
    // The chosen file keeps its old bytes, so the ZIP is never written when a document fails.
    EXPECT_EQ(vt::ReadFile(anterior), "conteúdo anterior");
    EXPECT_EQ(smtp_.mensagens(), 1);

    // Nothing of the period can be exported: the reason, and no file dialog.
    b_.cnx().execute("UPDATE MDFE SET XML_CHAVE = '" + std::string(44, '3') +
                     "', XML_STRING_PROTOCOLO = NULL WHERE ID_MDFE = " + std::to_string(numero));
    b_.gravar();
    escolhas = 0;
    EXPECT_FALSE(exportacao.Enviar(opcoes, cancelar));
    EXPECT_EQ(escolhas, 0);
    EXPECT_THAT(mensagem()->texto, StartsWith(std::string(lifecycle::kMsgNadaExportado) +
                                              "\r\nMDF-e " + std::to_string(numero)));
    EXPECT_EQ(smtp_.mensagens(), 1);
}

// What each stored manifest becomes in the export.
TEST(ArquivosDoDocumento, ProtocolAndCancellationEventDecideWhatIsWritten) {
    const std::string chave = "31250311222333000181580010000000011000000013";
    const std::string proc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" "
                             "xmlns=\"" + kNS + "\"><MDFe/><protMDFe/></mdfeProc>";
    const std::string eventoCanc =
        "<procEventoMDFe versao=\"3.00\"><eventoMDFe versao=\"3.00\"><infEvento Id=\"ID110111" +
        chave + "01\"><tpEvento>110111</tpEvento></infEvento></eventoMDFe><retEventoMDFe/>"
        "</procEventoMDFe>";
    const std::string eventoEnc = "<procEventoMDFe><eventoMDFe><infEvento Id=\"ID110112" + chave +
                                  "01\"><tpEvento>110112</tpEvento></infEvento></eventoMDFe>"
                                  "</procEventoMDFe>";
    // The situation query's answer carries the events inside its own namespace.
    const std::string consulta = "<retConsSitMDFe xmlns=\"" + kNS + "\"><cStat>101</cStat>" +
                                 eventoEnc + eventoCanc + "</retConsSitMDFe>";
    const struct {
        const char* nome;
        std::string situacao, xml, cancelamento;
        std::string nomeEvento, motivo;
    } casos[] = {
        {"autorizado", "E", proc, "", "", ""},
        {"encerrado", "F", proc, "", "", ""},
        {"sem protocolo", "E", "<MDFe><infMDFe/></MDFe>", "", "", lifecycle::kMotivoSemProtocolo},
        {"cancelado", "C", proc, eventoCanc, "110111" + chave + "01-procEventoMDFe.xml", ""},
        {"cancelado pela consulta", "C", proc, consulta,
         "110111" + chave + "01-procEventoMDFe.xml", ""},
        {"cancelado sem evento", "C", proc, "<retEventoMDFe/>", "",
         lifecycle::kMotivoSemEventoCancelamento},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const lifecycle::ArquivosDocumento a =
            lifecycle::ArquivosDoDocumento({1, 1, c.situacao, chave, c.xml, c.cancelamento, ""});
        EXPECT_EQ(a.motivo, c.motivo);
        // The XML file name is set exactly when no reason to leave the manifest out was found.
        EXPECT_EQ(a.nomeXml, c.motivo.empty() ? chave + "-procMDFe.xml" : "");
        EXPECT_EQ(a.nomeEvento, c.nomeEvento);
        if (!a.nomeEvento.empty()) {
            EXPECT_THAT(a.evento, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                             "<procEventoMDFe xmlns=\"" + kNS + "\""));
            EXPECT_THAT(a.evento, HasSubstr("<tpEvento>110111</tpEvento>"));
            // Only the cancellation event is copied out of the consultation answer.
            EXPECT_EQ(a.evento.find("110112"), std::string::npos);
        }
    }
    // A key with a path component is refused with the key quoted in the message, before any name
    // is formed.
    EXPECT_EQ(vt::MensagemDe([&] {
                  lifecycle::ArquivosDoDocumento({1, 1, "E", "../" + chave, proc, "", ""});
              }),
              "Chave de acesso inválida: ../" + chave);
}

} // namespace
