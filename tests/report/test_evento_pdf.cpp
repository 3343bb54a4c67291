// The event report written as PDF, printed and e-mailed through the engine, read back with
// poppler and zbar.

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/MotorMail.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/TextoXml.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "tests/report/DAMDFeTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"
#include "tests/support/TempProgramFolder.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace varmet;
using namespace varmet::testing;
using mdfe::TMDFe;
using mdfe::TpcnTpEvento;
using report::TMotorMDFeDAMDFeRL;

// Runs of blanks count as one: the PDF's text is read back from glyph positions.
std::string Espacos(const std::string& texto) {
    // Copy of the blank-collapsing helper in the DAMDFE test file; the behaviour is the same.
    std::string r;
    for (const char c : texto) {
        if (c == ' ' && !r.empty() && r.back() == ' ')
            continue;
        r.push_back(c);
    }
    return r;
}

// Both the text and the pattern have their runs of blanks collapsed before the search.
bool Contem(const std::string& texto, const std::string& trecho) {
    return Espacos(texto).find(Espacos(trecho)) != std::string::npos;
}

// An engine with its DAMDFE component writing PDFs into `pasta`.
struct Motor {
    engine::TMotorMDFe motor;
    TMotorMDFeDAMDFeRL damdfe;
    // Links the component to the engine, so the engine's event print calls reach it. The PDFs go
    // to pasta, and the footer shows "Varmet - OPERADOR".
    explicit Motor(const fs::path& pasta) {
        damdfe.SetMotorMDFe(&motor);
        damdfe.SetPathPDF(pasta.string());
        damdfe.Usuario = "OPERADOR";
    }
    // Appends a new event to the engine's batch and fills it for m with the given type. It returns
    // a reference to the item in the collection.
    mdfe::TInfEventoCollectionItem& Evento(TpcnTpEvento tipo, const TMDFe& m) {
        auto& ev = motor.EventoMDFe().Evento.New();
        EventoParaImpressao(ev, tipo, m);
        return ev;
    }
};

// An event's PDF is named after the digits of its Id followed by "-procEventoMDFe.pdf".
std::string PdfDoEvento(const fs::path& pasta, const mdfe::TInfEventoCollectionItem& ev) {
    return (pasta / (mdfe::DigitsOnly(ev.InfEvento.Id) + "-procEventoMDFe.pdf")).string();
}

TEST(EventoPDF, CancelamentoComOManifestoDaColecao) {
    TempProgramFolder programa;
    const fs::path pasta = programa.path() / "eventos";
    Motor e(pasta);
    auto& m = e.motor.Manifestos().Add().MDFe();
    ManifestoParaImpressao(m, Situacao::Autorizado);
    const std::string chave = mdfe::NormalizeAccessKey(m.infMDFe.Id);
    // The event carries the manifest's key, so the manifest from the collection is expected on the
    // sheet.
    const auto& ev = e.Evento(TpcnTpEvento::teCancelamento, m);

    e.motor.ImprimirEventoPDF();

    const std::string pdf = PdfDoEvento(pasta, ev);
    // With a single event, ArquivoPDF is just that one path.
    EXPECT_EQ(e.damdfe.ArquivoPDF(), pdf);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(pdf + ".tmp"));
    // Unlike the DAMDFE title, the event title shows the plain key with no grouping.
    EXPECT_EQ(InfoDoPdf(pdf, "Title"), "DAMDFe EVENTO - MDFe " + chave);
    // The metadata shows the CNPJ unformatted and the number of the event, not the number of the
    // manifest.
    EXPECT_TRUE(Contem(Executar("pdfinfo -meta " + Aspas(pdf)).saida,
                       "Número: 000.000.001; Data de emissão: 18/05/2024; CNPJ: 11222333000181"));

    const auto paginas = PaginasDoPdf(pdf);
    ASSERT_EQ(paginas.size(), 1u);
    const std::string& t = paginas[0];
    for (const char* esperado :
         {"CANCELAMENTO",
          "Não possui valor fiscal, simples representação do Cancelamento indicado abaixo.",
          "CONSULTE A AUTENTICIDADE DO CANCELAMENTO NO SITE DA SEFAZ AUTORIZADORA.",
          "MANIFESTO ELETRÔNICO DE DOCUMENTOS FISCAIS- MDF-e",
          "MODELO",
          "SÉRIE",
          "NÚMERO",
          "000.001.234",
          "17/05/2024 10:30:15",
          "Chave de acesso",
          "EMITENTE",
          "NOME / RAZÃO SOCIAL",
          "TRANSPORTES EXEMPLO LTDA",
          "11.222.333/0001-81",
          "RUA DAS FLORES, 100",
          "CENTRO",
          "01001-000",
          "SAO PAULO - SP",
          "(11)3333-4444",
          "INSCRIÇÃO ESTADUAL",
          "123.456.789.012",
          "ORGÃO",
          "AMBIENTE",
          "HOMOLOGAÇÃO - SEM VALOR FISCAL",
          "DATA E HORA DE EMISSÃO DO EVENTO",
          "18/05/2024 08:59:30",
          "110111",
          "DESCRIÇÃO DO EVENTO",
          "SEQUÊNCIA DO EVENTO",
          "135 - Evento registrado e vinculado a MDF-e",
          "Nº PROTOCOLO",
          "935240000099999 18/05/2024 09:00:01",
          "DESCRIÇÃO",
          "Protocolo do MDFe Cancelado: 935240000012345",
          "Motivo do Cancelamento     : ERRO NA DIGITACAO DOS DADOS DO MANIFESTO",
          "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
          "DATA E HORA DA IMPRESSÃO:",
          "Varmet - OPERADOR"}) {
        EXPECT_TRUE(Contem(t, esperado)) << esperado;
    }
    EXPECT_TRUE(Contem(t, mdfe::FormatAccessKey(chave)));

    const auto codigos = CodigosDoPdf(pdf);
    // The access key is printed as an interleaved 2 of 5 barcode, which the decoder reports with
    // the "I2/5:" prefix.
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), "I2/5:" + chave), codigos.end())
        << ::testing::PrintToString(codigos);
}

TEST(EventoPDF, SemOManifestoSoTituloEventoDescricaoERodape) {
    TempProgramFolder programa;
    Motor e(programa.path());
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    // A manifest of another key in the collection does not pair with the event.
    auto& outro = e.motor.Manifestos().Add().MDFe();
    ManifestoParaImpressao(outro, Situacao::Autorizado);
    outro.Ide.nMDF = 99;
    outro.infMDFe.Id = "MDFe" + mdfe::BuildAccessKey(35, "11222333000181", "58", 1, 99, 1, 24681357,
                                                     outro.Ide.dhEmi);
    auto& ev = e.Evento(TpcnTpEvento::teCancelamento, m);
    // The production environment must show "PRODUÇÃO", and no homologation text anywhere on the
    // sheet.
    ev.InfEvento.tpAmb = mdfe::TpcnTipoAmbiente::taProducao;

    e.motor.ImprimirEventoPDF();

    const auto paginas = PaginasDoPdf(e.damdfe.ArquivoPDF());
    ASSERT_EQ(paginas.size(), 1u);
    const std::string& t = paginas[0];
    for (const char* esperado : {"CANCELAMENTO", "PRODUÇÃO", "110111", "DESCRIÇÃO",
                                 "Protocolo do MDFe Cancelado: 935240000012345",
                                 "DATA E HORA DA IMPRESSÃO:", "Varmet - OPERADOR"}) {
        EXPECT_TRUE(Contem(t, esperado)) << esperado;
    }
    // With no manifest of the same key, none of the manifest or emitter blocks are drawn.
    for (const char* ausente : {"MANIFESTO ELETRÔNICO", "EMITENTE", "Chave de acesso",
                                "TRANSPORTES EXEMPLO", "000.000.099", "HOMOLOGAÇÃO"}) {
        EXPECT_FALSE(Contem(t, ausente)) << ausente;
    }
    // The key barcode belongs to the manifest block, so no code at all is found here.
    EXPECT_TRUE(CodigosDoPdf(e.damdfe.ArquivoPDF()).empty());
}

TEST(EventoPDF, DoisEventosDoisArquivosEncerramentoEInclusaoDeCondutor) {
    TempProgramFolder programa;
    Motor e(programa.path());
    auto& m = e.motor.Manifestos().Add().MDFe();
    ManifestoParaImpressao(m, Situacao::Autorizado);
    const auto& encerramento = e.Evento(TpcnTpEvento::teEncerramento, m);
    const auto& condutor = e.Evento(TpcnTpEvento::teInclusaoCondutor, m);

    e.motor.ImprimirEventoPDF();

    const std::string pdf1 = PdfDoEvento(programa.path(), encerramento);
    const std::string pdf2 = PdfDoEvento(programa.path(), condutor);
    // With two events, ArquivoPDF lists both paths in batch order, joined by "\r\n".
    EXPECT_EQ(e.damdfe.ArquivoPDF(), pdf1 + "\r\n" + pdf2);

    const auto p1 = PaginasDoPdf(pdf1);
    ASSERT_EQ(p1.size(), 1u);
    EXPECT_TRUE(Contem(p1[0], "ENCERRAMENTO"));
    EXPECT_TRUE(Contem(p1[0], "110112"));
    // Protocol, date, state and municipality, one per line in that order.
    const std::string linhas = Espacos(p1[0]);
    std::size_t anterior = std::string::npos;
    for (const char* linha :
         {"Protocolo do MDFe Encerrado: 935240000012345", "Data do Encerramento : 20/05/2024",
          "Código da UF : 33", "Código do Município : 3304557"}) {
        const auto pos = linhas.find(linha);
        ASSERT_NE(pos, std::string::npos) << linha;
        if (anterior != std::string::npos) {
            EXPECT_GT(pos, anterior) << linha;
            // A newline must come between the previous line and this one; if none is found, npos
            // is larger than pos and the check fails.
            EXPECT_LT(linhas.find('\n', anterior), pos) << linha << ": a line of its own";
        }
        anterior = pos;
    }
    EXPECT_TRUE(Contem(p1[0], "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));

    const auto p2 = PaginasDoPdf(pdf2);
    ASSERT_EQ(p2.size(), 1u);
    for (const char* esperado :
         {"INCLUSÃO DE CONDUTOR",
          "Não possui valor fiscal, simples representação da Inclusão de Condutor indicada abaixo.",
          "Dados do Motorista", "CPF : 52998224725", "Nome: MOTORISTA DOIS", "110114"}) {
        EXPECT_TRUE(Contem(p2[0], esperado)) << esperado;
    }
}

TEST(EventoPDF, PagamentoComOManifestoInformadoELoteVazio) {
    TempProgramFolder programa;
    Motor e(programa.path());
    // The manifest is not in the collection; passing it to the call is what puts the manifest data
    // on the sheet.
    TMDFe m; // not in the collection: given to the call
    ManifestoParaImpressao(m, Situacao::Autorizado);
    const auto& ev = e.Evento(TpcnTpEvento::tePagamentoOperacao, m);

    e.damdfe.ImprimirEVENTOPDF(&m);

    const std::string pdf = PdfDoEvento(programa.path(), ev);
    const auto paginas = PaginasDoPdf(pdf);
    ASSERT_EQ(paginas.size(), 1u);
    for (const char* esperado :
         {"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE",
          "CONSULTE A AUTENTICIDADE DO PAGAMENTO DA OPERAÇÃO NO SITE DA SEFAZ AUTORIZADORA.",
          "Protocolo do MDFe Pago: 935240000012345", "TRANSPORTES EXEMPLO LTDA", "000.001.234"}) {
        EXPECT_TRUE(Contem(paginas[0], esperado)) << esperado;
    }

    // An empty batch writes nothing and names nothing.
    e.motor.EventoMDFe().Evento.Clear();
    // The earlier PDF is removed so the empty-batch check is not fooled by it.
    fs::remove(pdf);
    e.damdfe.ImprimirEVENTOPDF();
    EXPECT_EQ(e.damdfe.ArquivoPDF(), "");
    // The folder must be empty, or hold no ".pdf" files.
    EXPECT_TRUE(fs::is_empty(programa.path()) ||
                std::none_of(fs::directory_iterator(programa.path()), fs::directory_iterator(),
                             [](const auto& f) { return f.path().extension() == ".pdf"; }));
}

TEST(EventoPDF, SemComponenteDAMDFE) {
    engine::TMotorMDFe motor;
    // Both the PDF call and the print call fail with the same message when no component is linked.
    EXPECT_EQ(MensagemDe([&] { motor.ImprimirEventoPDF(); }), "Componente DAMDFE não associado.");
    EXPECT_EQ(MensagemDe([&] { motor.ImprimirEvento(); }), "Componente DAMDFE não associado.");
}

// Sends every job to a PDF file of its own instead of a printer or the preview.
class DAMDFeEmArquivos : public TMotorMDFeDAMDFeRL {
public:
    fs::path pasta;
    // Each job's document name, in order.
    std::vector<std::string> trabalhos; // the jobs' names
    std::vector<std::string> nomesPdf;  // the PDF each job would become without a printer
    bool EscolherSaida(QPrinter&, const QString& nomePdf) override {
        nomesPdf.push_back(nomePdf.toStdString());
        return true;
    }
    void Executar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar) override {
        trabalhos.push_back(impressora.docName().toStdString());
        impressora.setOutputFormat(QPrinter::PdfFormat);
        // Jobs are numbered 1.pdf, 2.pdf and so on by their order, so each event keeps its own
        // file.
        impressora.setOutputFileName(
            QString::fromStdString((pasta / (std::to_string(trabalhos.size()) + ".pdf")).string()));
        pintar(impressora);
    }
};

TEST(EventoImpressao, UmTrabalhoPorEventoComOManifestoDaMesmaChave) {
    TempDir pasta;
    engine::TMotorMDFe motor;
    DAMDFeEmArquivos damdfe;
    damdfe.pasta = pasta.path();
    damdfe.SetMotorMDFe(&motor);
    damdfe.MostraPreview = false;

    motor.ImprimirEvento();
    EXPECT_TRUE(damdfe.trabalhos.empty()) << "an empty batch prints nothing";

    auto& m = motor.Manifestos().Add().MDFe();
    ManifestoParaImpressao(m, Situacao::Autorizado);
    auto& ev1 = motor.EventoMDFe().Evento.New();
    EventoParaImpressao(ev1, TpcnTpEvento::teCancelamento, m);
    auto& ev2 = motor.EventoMDFe().Evento.New();
    EventoParaImpressao(ev2, TpcnTpEvento::teEncerramento, m);
    // The expected job names follow each event's sequence number, shown with nine digits and dots:
    // 2 gives "Evento: 000.000.002".
    ev2.InfEvento.nSeqEvento = 2;
    // The key as typed with blanks still finds its manifest.
    ev2.InfEvento.chMDFe = mdfe::FormatAccessKey(ev2.InfEvento.chMDFe);

    motor.ImprimirEvento();

    EXPECT_EQ(damdfe.trabalhos,
              (std::vector<std::string>{"Evento: 000.000.001", "Evento: 000.000.002"}));
    ASSERT_EQ(damdfe.nomesPdf.size(), 2u);
    // The proposed PDF name for each event follows the same digits-plus-suffix rule as
    // PdfDoEvento.
    EXPECT_EQ(damdfe.nomesPdf[1], mdfe::DigitsOnly(ev2.InfEvento.Id) + "-procEventoMDFe.pdf");
    for (const char* arquivo : {"1.pdf", "2.pdf"}) {
        const auto paginas = PaginasDoPdf(pasta.path() / arquivo);
        ASSERT_EQ(paginas.size(), 1u) << arquivo;
        EXPECT_TRUE(Contem(paginas[0], "TRANSPORTES EXEMPLO LTDA")) << arquivo;
    }
    EXPECT_TRUE(Contem(PaginasDoPdf(pasta.path() / "2.pdf")[0], "ENCERRAMENTO"));
}

TEST(EventoImpressao, VisualizacaoModalTitulada) {
    engine::TMotorMDFe motor;
    TMotorMDFeDAMDFeRL damdfe; // previews by default
    damdfe.SetMotorMDFe(&motor);
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    EventoParaImpressao(motor.EventoMDFe().Evento.New(), TpcnTpEvento::teCancelamento, m);
    int paginas = -1;
    QString titulo;
    QTimer::singleShot(0, [&] {
        if (auto* dialogo = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            titulo = dialogo->windowTitle();
            paginas = dialogo->findChild<QPrintPreviewWidget*>()->pageCount();
            dialogo->reject();
        }
    });
    motor.ImprimirEvento();
    // The preview window takes the event job's name as its title.
    EXPECT_EQ(titulo, QStringLiteral("Evento: 000.000.001"));
    EXPECT_EQ(paginas, 1);
}

// Records the message the engine composes.
class CorreioGravado : public engine::TMotorMail {
public:
    std::string para, assunto, corpo;
    // Attachments given as content in memory, kept as name and content pairs.
    std::vector<std::pair<std::string, std::string>> anexos; // name, content
    // Attachments given as file paths, in the order they were added.
    std::vector<std::string> arquivos;
    std::vector<std::string> copias;
    bool enviado = false;
    // Clear does nothing, so the recorded fields stay readable after the engine clears the
    // message.
    void Clear() override {}
    // Only the last address is kept.
    void AddAddress(const std::string& email) override { para = email; }
    void AddCC(const std::string& email) override { copias.push_back(email); }
    void AddReplyTo(const std::string&) override {}
    void SetSubject(const std::string& s) override { assunto = s; }
    void SetBody(const std::string& t) override { corpo = t; }
    void SetAltBody(const std::string&) override {}
    // Clears both kinds of attachment, so a later send starts from an empty list.
    void ClearAttachments() override {
        anexos.clear();
        arquivos.clear();
    }
    void AddAttachment(const std::string& conteudo, const std::string& nome) override {
        anexos.emplace_back(nome, conteudo);
    }
    void AddAttachmentFile(const std::string& arquivo) override { arquivos.push_back(arquivo); }
    void Send() override { enviado = true; }
};

TEST(EventoEmail, XmlDoEventoComARespostaEPdf) {
    TempProgramFolder programa;
    Motor e(programa.path());
    CorreioGravado correio;
    e.motor.SetMAIL(&correio);
    // An empty batch is rejected with this message before anything is sent.
    EXPECT_EQ(MensagemDe([&] { e.motor.EnviarEmailEvento("a@b.com", "Evento"); }),
              "ERRO: Nenhum Evento adicionado ao Lote");
    EXPECT_FALSE(correio.enviado);

    auto& m = e.motor.Manifestos().Add().MDFe();
    ManifestoParaImpressao(m, Situacao::Autorizado);
    auto& ev = e.Evento(TpcnTpEvento::teCancelamento, m);
    // Once the event has a response XML, that XML is what gets attached.
    ev.RetInfEvento.XML = "<procEventoMDFe>registrado</procEventoMDFe>";
    const std::string anexo = (programa.path() / "outro.txt").string();

    // The extra file is passed only as a path, and the test expects it in the file attachments
    // ahead of the PDF.
    e.motor.EnviarEmailEvento("destino@exemplo.com.br", "Cancelamento", {}, {anexo},
                              {"copia@exemplo.com.br"}, {"Segue o evento."});

    ASSERT_TRUE(correio.enviado);
    EXPECT_EQ(correio.para, "destino@exemplo.com.br");
    EXPECT_EQ(correio.assunto, "Cancelamento");
    EXPECT_EQ(correio.corpo, "Segue o evento.");
    EXPECT_EQ(correio.copias, std::vector<std::string>{"copia@exemplo.com.br"});
    ASSERT_EQ(correio.anexos.size(), 1u);
    // The XML attachment takes the PDF's naming rule with an ".xml" extension.
    EXPECT_EQ(correio.anexos[0].first, mdfe::DigitsOnly(ev.InfEvento.Id) + "-procEventoMDFe.xml");
    EXPECT_EQ(correio.anexos[0].second, ev.RetInfEvento.XML);
    const std::string pdf = PdfDoEvento(programa.path(), ev);
    // The extra files come first, followed by the generated event PDF, which must exist on disk.
    EXPECT_EQ(correio.arquivos, (std::vector<std::string>{anexo, pdf}));
    EXPECT_TRUE(fs::exists(pdf));

    // Not yet answered: the event request itself, generated from the batch.
    ev.RetInfEvento.XML.clear();
    // After the response XML is cleared, a second send must attach the event request generated
    // from the batch.
    e.motor.EnviarEmailEvento("destino@exemplo.com.br", "Cancelamento");
    // Still one attachment, because the previous message's attachments were cleared.
    ASSERT_EQ(correio.anexos.size(), 1u);
    EXPECT_TRUE(correio.anexos[0].second.starts_with("<eventoMDFe"))
        << correio.anexos[0].second.substr(0, 80);
    // The generated request must carry the cancellation reason inside xJust.
    EXPECT_NE(
        correio.anexos[0].second.find("<xJust>ERRO NA DIGITACAO DOS DADOS DO MANIFESTO</xJust>"),
        std::string::npos);
}

} // namespace
