// The DAMDFE written as PDF and read back with poppler and zbar: where it goes, what it says,
// how many sheets, and that its codes decode.

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "mdfe/ChaveAcesso.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/report/DAMDFeTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"
#include "tests/support/TempProgramFolder.h"

#include <QApplication>
#include <QImage>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace varmet;
using namespace varmet::testing;
using mdfe::TMDFe;
using report::TMotorMDFeDAMDFeRL;

// Runs of blanks count as one: the PDF's text is read back from glyph positions.
std::string Espacos(const std::string& texto) {
    // Blanks are kept or dropped by looking only at the last kept character, so "A   B" becomes "A
    // B", while a single leading blank and a single trailing blank stay.
    std::string r;
    for (const char c : texto) {
        if (c == ' ' && !r.empty() && r.back() == ' ')
            continue;
        r.push_back(c);
    }
    return r;
}

// Both sides are collapsed, so an expected string written with several blanks, such as "SAO PAULO
// - SP   CEP: 01001-000", still matches the PDF text, where the gap may come back as one blank.
bool Contem(const std::string& texto, const std::string& trecho) {
    return Espacos(texto).find(Espacos(trecho)) != std::string::npos;
}

// Unlike Contem, blanks are not collapsed, so the pattern must match the text exactly. The search
// restarts one character after each hit, so overlapping hits count: "AA" in "AAA" gives 2.
int Ocorrencias(const std::string& texto, const std::string& trecho) {
    int n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}

// Goes through the engine: the authorized road manifest is added to the engine's collection, and
// the component linked to that engine writes the PDF.
TEST(DAMDFePDF, RodoviarioAutorizadoComNomeTextosECodigos) {
    TempProgramFolder programa;
    engine::TMotorMDFe motor;
    TMotorMDFeDAMDFeRL damdfe;
    // Linking the component to the engine is what lets motor.Manifestos().ImprimirPDF() below
    // reach this component.
    damdfe.SetMotorMDFe(&motor);
    // The "saida" folder does not exist yet, and the test expects the file to appear in it anyway.
    damdfe.SetPathPDF((programa.path() / "saida").string());
    // The user name is expected on the sheet as "USUÁRIO: OPERADOR".
    damdfe.Usuario = "OPERADOR";
    auto& m = motor.Manifestos().Add().MDFe();
    ManifestoParaImpressao(m, Situacao::Autorizado);
    // The normalized key is used both in the file name and as the Code-128 content checked at the
    // end.
    const std::string chave = mdfe::NormalizeAccessKey(m.infMDFe.Id);

    motor.Manifestos().ImprimirPDF();

    // The file name is the key followed by "-mdfe.pdf", directly under the chosen folder.
    const fs::path pdf = programa.path() / "saida" / (chave + "-mdfe.pdf");
    EXPECT_EQ(damdfe.ArquivoPDF(), pdf.string());
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(pdf.string() + ".tmp"));
    EXPECT_EQ(InfoDoPdf(pdf, "Title"), "DAMDFe - MDFe nº 000.001.234");
    // The XMP metadata printed by pdfinfo -meta must carry the number, the emission date and the
    // formatted CNPJ.
    EXPECT_TRUE(
        Contem(Executar("pdfinfo -meta " + Aspas(pdf)).saida,
               "Número:000.001.234; Data de emissão: 17/05/2024; CNPJ: 11.222.333/0001-81"));

    const auto paginas = PaginasDoPdf(pdf);
    // One manifest with few documents fits on a single sheet, so the page counter reads "1/1".
    ASSERT_EQ(paginas.size(), 1u);
    const std::string& t = paginas[0];
    // The text of each expected string is streamed into the failure message, so a failure names
    // the text that is missing.
    for (const char* esperado : {"DAMDFE",
                                 "TRANSPORTES EXEMPLO LTDA",
                                 "RUA DAS FLORES, CENTRO, 100",
                                 "SALA 2",
                                 "SAO PAULO - SP   CEP: 01001-000",
                                 "CNPJ: 11.222.333/0001-81   IE: 123.456.789.012",
                                 "TEL.: (11)3333-4444",
                                 "MODAL RODOVIÁRIO DE CARGA",
                                 "000.001.234",
                                 "001",
                                 "1/1",
                                 "17/05/2024 10:30:15",
                                 "QTDE CT-e",
                                 "PESO TOTAL (Kg)",
                                 "12.000,1234",
                                 "935240000012345   17/05/2024 10:31:02",
                                 "Consulte em:",
                                 "ABC-1D23 - SP",
                                 "MOTORISTA UM",
                                 "529.982.247-25",
                                 "Responsável pelo Seguro - TOMADOR SERVICO",
                                 "SEGURADORA EXEMPLO",
                                 "APOLICE123",
                                 "Relação dos Documentos Fiscais Eletrônicos",
                                 "Município de Descarregamento: RIO DE JANEIRO",
                                 "Município de Descarregamento: NITERÓI",
                                 "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
                                 "USUÁRIO: OPERADOR",
                                 "Desenvolvido por Varmet"}) {
        EXPECT_TRUE(Contem(t, esperado)) << esperado;
    }
    EXPECT_TRUE(Contem(t, mdfe::FormatAccessKey(chave)));
    // The CT-e row shows its label followed by the grouped key. Because blanks collapse, the width
    // of the gap does not matter.
    EXPECT_TRUE(Contem(t, "CT-e          " + mdfe::FormatAccessKey(ChaveExemplo("57", 1))));
    // An authorized manifest must not carry the "not sent" notice.
    EXPECT_FALSE(Contem(t, "NÃO ENVIADO"));

    const auto codigos = CodigosDoPdf(pdf);
    // CodigosDoPdf returns each decoded symbol as "<symbology>:<content>", so the QR content must
    // match the manifest's supplementary QR text exactly.
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), "QR-Code:" + m.infMDFeSupl.qrCodMDFe),
              codigos.end())
        << ::testing::PrintToString(codigos);
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), "CODE-128:" + chave), codigos.end())
        << ::testing::PrintToString(codigos);
}

// Calls the component directly with no engine, for a manifest that was not sent and is in
// contingency emission.
TEST(DAMDFePDF, NaoEnviadoContingenciaESemQRCode) {
    TempProgramFolder programa;
    TMotorMDFeDAMDFeRL damdfe;
    damdfe.SetPathPDF(programa.path().string());
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::NaoEnviado);
    // A QR text made only of blanks must produce no QR code at all (checked at 145).
    m.infMDFeSupl.qrCodMDFe = "   ";
    m.Ide.tpEmis = mdfe::TpcnTipoEmissao::teContingencia;
    // The PDF goes straight into the temp folder named by SetPathPDF, and ArquivoPDF reports where
    // it went.
    damdfe.ImprimirDAMDFePDF(&m);

    const auto paginas = PaginasDoPdf(damdfe.ArquivoPDF());
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_TRUE(Contem(paginas[0], "MDF-E NÃO ENVIADO PARA SEFAZ"));
    // The not-sent notice replaces the homologation banner; the two are not printed together.
    EXPECT_FALSE(Contem(paginas[0], "HOMOLOGAÇÃO"));
    EXPECT_TRUE(Contem(paginas[0], "EMISSÃO EM CONTINGÊNCIA"));
    // The contingency notice must keep its trailing date and time, not be cut off.
    EXPECT_TRUE(Contem(paginas[0], "(17/05/2024 10:30)")) << "the notice is printed whole";
    const auto codigos = CodigosDoPdf(damdfe.ArquivoPDF());
    EXPECT_TRUE(std::none_of(codigos.begin(), codigos.end(), [](const std::string& c) {
        return c.starts_with("QR");
    })) << ::testing::PrintToString(codigos);
}

// An aquatic manifest with 300 extra CT-e keys must spill over several sheets, each one numbered.
TEST(DAMDFePDF, ListaLongaContinuaNasFolhasSeguintes) {
    TempProgramFolder programa;
    TMotorMDFeDAMDFeRL damdfe;
    damdfe.SetPathPDF(programa.path().string());
    TMDFe m;
    ManifestoAquaviario(m);
    m.infMDFe.Id =
        "MDFe" + mdfe::BuildAccessKey(35, "11222333000181", "58", 1, 77, 1, 24681357, m.Ide.dhEmi);
    auto& mun = m.infDoc.infMunDescarga.GetItem(0);
    // Keys 1..300 are appended to the first unloading municipality, on top of whatever
    // ManifestoAquaviario already put there.
    for (int i = 1; i <= 300; ++i) {
        mun.infCTe.New().chCTe = ChaveExemplo("57", i);
    }
    damdfe.ImprimirDAMDFePDF(&m);

    const auto paginas = PaginasDoPdf(damdfe.ArquivoPDF());
    ASSERT_GE(paginas.size(), 3u);
    // Each sheet must read "<n>/<total>", e.g. "2/3" on the second of three sheets.
    const std::string total = std::to_string(paginas.size());
    int documentos = 0;
    for (std::size_t i = 0; i < paginas.size(); ++i) {
        const std::string& t = paginas[i];
        SCOPED_TRACE("folha " + std::to_string(i + 1));
        EXPECT_TRUE(Contem(t, std::to_string(i + 1) + "/" + total));
        EXPECT_TRUE(Contem(t, "DAMDFE"));
        EXPECT_TRUE(Contem(t, "Código da Embarcação"));
        EXPECT_TRUE(Contem(t, "Relação dos Documentos Fiscais Eletrônicos"));
        // Only the first sheet carries the tax-control box, the remarks and the modal title. The
        // header, the vessel code and the document-list title repeat on every sheet.
        EXPECT_EQ(Contem(t, "Controle do Fisco"), i == 0);
        EXPECT_EQ(Contem(t, "Observação"), i == 0);
        EXPECT_EQ(Contem(t, "MODAL AQUAVIÁRIO DE CARGA"), i == 0);
        // The grouped key prefix is counted exactly, blanks included. The sum over all sheets is
        // compared at 183 with the number of CT-e in every municipality, so each document must be
        // printed exactly once.
        documentos += Ocorrencias(t, "3524 0511 2223 3300 0181 57");
    }
    int esperados = 0;
    for (const auto& md : m.infDoc.infMunDescarga)
        esperados += static_cast<int>(md.infCTe.Count());
    EXPECT_EQ(documentos, esperados);
}

// "TEXTO 07": a numbered name of a test row.
std::string Numerado(const std::string& texto, int i) {
    // Numbers below 10 get a leading zero: 7 gives "TEXTO 07" and 12 gives "TEXTO 12". Without it,
    // "NUMERO 1" would also match inside "NUMERO 10", and the exact counts of 1 below would fail.
    return texto + (i < 10 ? " 0" : " ") + std::to_string(i);
}

// Every road row is printed: ten drivers (the layout's most) stand in their table on the first
// sheet; insurance that does not fit there continues, under its title marked "(continuação)",
// on the next sheet, before the document list.
TEST(DAMDFePDF, TabelasRodoviariasImprimemTodasAsLinhas) {
    TempProgramFolder programa;
    TMotorMDFeDAMDFeRL damdfe;
    damdfe.SetPathPDF(programa.path().string());
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    auto& condutores = m.rodo.veicTracao.condutor;
    // The drivers from the example manifest are cleared, so the sheet holds exactly the ten added
    // here.
    condutores.Clear();
    for (int i = 1; i <= 10; ++i) {
        auto& c = condutores.New();
        // Every driver gets the same CPF, so only the numbered names tell the rows apart.
        c.CPF = "52998224725";
        c.xNome = Numerado("CONDUTOR NUMERO", i);
    }
    damdfe.ImprimirDAMDFePDF(&m);
    auto paginas = PaginasDoPdf(damdfe.ArquivoPDF());
    // Ten drivers still fit on one sheet.
    ASSERT_EQ(paginas.size(), 1u);
    for (int i = 1; i <= 10; ++i) {
        // Each driver must appear exactly once: no row dropped and none repeated.
        EXPECT_EQ(Ocorrencias(paginas[0], Numerado("CONDUTOR NUMERO", i)), 1) << i;
    }

    const auto seguradora = [](int i) { return Numerado("SEGURADORA NUMERO", i); };
    // The same manifest is reused with 60 insurance rows, all with the emitter as responsible
    // party, to force the table onto a second sheet.
    m.seg.Clear();
    for (int i = 1; i <= 60; ++i) {
        auto& seg = m.seg.New();
        seg.respSeg = mdfe::TRspSegMDFe::rsEmitente;
        seg.xSeg = seguradora(i);
        seg.nApol = "AP" + std::to_string(i);
    }
    damdfe.ImprimirDAMDFePDF(&m);
    paginas = PaginasDoPdf(damdfe.ArquivoPDF());
    // The overflow takes exactly one extra sheet.
    ASSERT_EQ(paginas.size(), 2u);
    for (int i = 1; i <= 60; ++i) {
        // Each insurer is counted across both sheets, so a row may sit on either sheet but must
        // appear once in total.
        const int vezes = Ocorrencias(paginas[0], seguradora(i)) + Ocorrencias(paginas[1], seguradora(i));
        EXPECT_EQ(vezes, 1) << seguradora(i);
    }
    // The first insurer stays on sheet 1 and the last one lands on sheet 2, so the rows keep their
    // order across the break.
    EXPECT_EQ(Ocorrencias(paginas[0], "SEGURADORA NUMERO 01"), 1);
    EXPECT_EQ(Ocorrencias(paginas[1], "SEGURADORA NUMERO 60"), 1);
    EXPECT_TRUE(Contem(paginas[1], "Responsável pelo Seguro - EMITENTE (continuação)"));
    EXPECT_TRUE(Contem(paginas[1], "Vale Pedágio (continuação)"));
    // The driver table does not repeat on the continuation sheet.
    EXPECT_FALSE(Contem(paginas[1], "Condutor"));
    EXPECT_TRUE(Contem(paginas[1], "2/2"));
    EXPECT_TRUE(Contem(paginas[1], "DAMDFE"));
    EXPECT_FALSE(Contem(paginas[1], "Observação"));
    // Adding the two bools checks that the document list appears on exactly one of the two sheets.
    EXPECT_EQ(Contem(paginas[0], "Relação dos Documentos Fiscais Eletrônicos") +
                  Contem(paginas[1], "Relação dos Documentos Fiscais Eletrônicos"),
              1);
    // Optional: when VARMET_DAMDFE_PNG is set, the sheets are rendered to PNG at 60 dpi under that
    // prefix, for a visual check.
    if (const char* png = std::getenv("VARMET_DAMDFE_PNG")) {
        Executar("pdftoppm -png -r 60 " + Aspas(damdfe.ArquivoPDF()) + " " + Aspas(png));
    }
}

TEST(DAMDFePDF, PastaDoPdf) {
    TempProgramFolder programa;
    engine::TMotorMDFe motor;
    TMotorMDFeDAMDFeRL damdfe;
    damdfe.SetMotorMDFe(&motor);

    // Empty: "pdf" under the program folder.
    EXPECT_EQ(damdfe.PathPDF(), (programa.path() / "pdf").string() + "/");
    // A file name: its folder, and the name becomes the document name.
    damdfe.SetPathPDF("  " + (programa.path() / "x" / "arquivo.pdf").string() + " ");
    // The blanks around the path are trimmed, the file name is split off, and the folder is
    // returned with a trailing "/".
    EXPECT_EQ(damdfe.PathPDF(), (programa.path() / "x").string() + "/");
    EXPECT_EQ(damdfe.NomeDocumento(), "arquivo.pdf");
    damdfe.SetNomeDocumento("relatorio");
    // ".pdf" is appended to a document name given without one.
    EXPECT_EQ(damdfe.NomeDocumento(), "relatorio.pdf");

    // With the separator the engine's path rules extend it from the first manifest.
    damdfe.UsaSeparadorPathPDF = true;
    // With no manifest in the collection, the folder stays as it is even though the separator is
    // on.
    EXPECT_EQ(damdfe.PathPDF(), (programa.path() / "x").string() + "/")
        << "no manifest, no extension";
    // The CNPJ, year and month subfolders are turned on, and the emission date is chosen as the
    // date source.
    auto& arquivos = motor.Configuracoes().Arquivos();
    arquivos.SepararPorCNPJ = true;
    arquivos.SepararPorAno = true;
    arquivos.SetSepararPorMes(true);
    arquivos.EmissaoPathMDFe = true;
    auto& m = motor.Manifestos().Add().MDFe();
    ManifestoParaImpressao(m, Situacao::Autorizado);
    // The expected folder is built from the example manifest's emitter CNPJ and its emission
    // month: x/11222333000181/2024/05.
    const fs::path esperada = programa.path() / "x" / "11222333000181" / "2024" / "05";
    EXPECT_EQ(damdfe.PathPDF(), esperada.string() + "/");
    // Printing a single item must use that extended folder and the key-based file name.
    motor.Manifestos().Items(0).ImprimirPDF();
    EXPECT_TRUE(fs::exists(esperada / (mdfe::NormalizeAccessKey(m.infMDFe.Id) + "-mdfe.pdf")));
}

TEST(DAMDFePDF, FalhasDoArquivo) {
    TempProgramFolder programa;
    TMotorMDFeDAMDFeRL damdfe;
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    // A file where the folder should be.
    std::ofstream(programa.path() / "ocupado") << "x";
    // "sub" would have to be created inside "ocupado", which is a file, so creating the folder
    // must fail.
    damdfe.SetPathPDF((programa.path() / "ocupado" / "sub").string() + "/");
    const std::string pasta = (programa.path() / "ocupado" / "sub").string();
    // MensagemDe returns the message of the error raised; it must name the folder, without its
    // trailing slash.
    EXPECT_EQ(MensagemDe([&] { damdfe.ImprimirDAMDFePDF(&m); }),
              "Erro ao gerar PDF. Diretório: " + pasta + " não pode ser criado");
    // After the failure, no file name is reported.
    EXPECT_EQ(damdfe.ArquivoPDF(), "");
}

// Sends every job to a PDF file instead of a printer or the preview.
class DAMDFeEmArquivo : public TMotorMDFeDAMDFeRL {
public:
    // Every job writes to this one path, so each new job replaces the previous file.
    fs::path destino;
    int trabalhos = 0;
    std::string nomePdf;  // the PDF the job would become without a printer
    // Records the PDF name proposed for the job and returns true. The test then expects Executar
    // to have run.
    bool EscolherSaida(QPrinter&, const QString& nome) override {
        nomePdf = nome.toStdString();
        return true;
    }
    // Counts the job and records its copy count before sending it to the PDF file. It then calls
    // pintar, which draws the pages onto the printer.
    void Executar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar) override {
        ++trabalhos;
        copias = impressora.copyCount();
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(QString::fromStdString(destino.string()));
        pintar(impressora);
    }
    int copias = 0;
};

TEST(DAMDFEImpressao, ColecaoInteiraEmUmTrabalhoComFolhasPorManifesto) {
    TempDir pasta;
    engine::TMotorMDFe motor;
    DAMDFeEmArquivo damdfe;
    damdfe.destino = pasta.path() / "trabalho.pdf";
    damdfe.SetMotorMDFe(&motor);
    damdfe.MostraPreview = false;
    damdfe.SetNumCopias(2);
    damdfe.SetNumCopias(-5);

    // Nothing is printed for an empty collection, so no job starts.
    motor.Manifestos().Imprimir();
    EXPECT_EQ(damdfe.trabalhos, 0) << "an empty collection prints nothing";

    ManifestoParaImpressao(motor.Manifestos().Add().MDFe(), Situacao::Autorizado);
    auto& segundo = motor.Manifestos().Add().MDFe();
    ManifestoRodoviarioNFe(segundo);
    segundo.Ide.nMDF = 99;
    // The second manifest gets a different number and key, so its sheet can be told apart by
    // "000.000.099".
    segundo.infMDFe.Id = "MDFe" + mdfe::BuildAccessKey(35, "11222333000181", "58", 1, 99, 1,
                                                       24681357, segundo.Ide.dhEmi);
    segundo.procMDFe.cStat = 101;
    motor.Manifestos().Imprimir();

    // The whole collection goes out as one job with two copies. Each manifest still gets its own
    // sheet, numbered "1/1".
    EXPECT_EQ(damdfe.trabalhos, 1);
    EXPECT_EQ(damdfe.copias, 2);
    // The proposed PDF name comes from the first manifest of the job.
    EXPECT_EQ(damdfe.nomePdf, motor.Manifestos().Items(0).NumID() + "-mdfe.pdf");
    const auto paginas = PaginasDoPdf(damdfe.destino);
    ASSERT_EQ(paginas.size(), 2u);
    EXPECT_TRUE(Contem(paginas[0], "1/1"));
    EXPECT_TRUE(Contem(paginas[1], "1/1"));
    EXPECT_TRUE(Contem(paginas[1], "000.000.099"));
    EXPECT_TRUE(Contem(paginas[1], "MDF-e CANCELADO"));
    // The NF-e road manifest shows an NF-e count and its weight in tonnes, where the first one
    // shows CT-e and kg.
    EXPECT_TRUE(Contem(paginas[1], "QTDE NF-e"));
    EXPECT_TRUE(Contem(paginas[1], "PESO TOTAL (Ton)"));

    // As PDF: one file per manifest; ArquivoPDF names the last.
    damdfe.SetPathPDF(pasta.path().string());
    // As PDF, each manifest gets its own key-named file in the chosen folder.
    motor.Manifestos().ImprimirPDF();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(fs::exists(pasta.path() / (motor.Manifestos().Items(i).NumID() + "-mdfe.pdf")));
    }
    EXPECT_EQ(damdfe.ArquivoPDF(),
              (pasta.path() / (motor.Manifestos().Items(1).NumID() + "-mdfe.pdf")).string());
}

} // namespace

namespace {

int ImagensDoPdf(const std::string& pdf) {
    // pdfimages -list prints two heading lines and then one line per image, so the count starts at
    // -2.
    std::istringstream linhas(Executar("pdfimages -list " + Aspas(pdf)).saida);
    int n = -2; // two heading lines
    for (std::string l; std::getline(linhas, l);)
        ++n;
    // Clamped to 0, so empty output, as when the command fails, gives 0 rather than a negative
    // count.
    return std::max(n, 0);
}

TEST(DAMDFePDF, LogoDeArquivoDeDadosOuNenhum) {
    TempProgramFolder programa;
    QImage imagem(60, 40, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    const fs::path arquivo = programa.path() / "logo.png";
    ASSERT_TRUE(imagem.save(QString::fromStdString(arquivo.string())));
    // The same logo is also passed as raw file contents, to check that Logo accepts image data as
    // well as a path.
    const std::string bytes = ReadFile(arquivo);

    struct Caso {
        const char* nome;
        std::string logo;
        // expande turns on ExpandeLogoMarca. imagens is the expected number of embedded images.
        // textosDoEmitente says whether the emitter's name and address should still be printed.
        bool expande;
        int imagens;
        bool textosDoEmitente;
    };
    // A path or image data embeds one image. A missing file or an empty value embeds none but
    // keeps the texts. The expanded logo replaces the emitter texts.
    const Caso casos[] = {
        {"arquivo", arquivo.string(), false, 1, true},
        {"dados da imagem", bytes, false, 1, true},
        {"nem arquivo nem imagem", "C:\\logo-que-nao-existe.bmp", false, 0, true},
        {"vazio", "", false, 0, true},
        {"expandido", arquivo.string(), true, 1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh component for each case, so no Logo setting carries over between cases.
        TMotorMDFeDAMDFeRL damdfe;
        damdfe.SetPathPDF(programa.path().string());
        damdfe.Logo = c.logo;
        damdfe.ExpandeLogoMarca = c.expande;
        TMDFe m;
        ManifestoParaImpressao(m, Situacao::Autorizado);
        damdfe.ImprimirDAMDFePDF(&m);
        EXPECT_EQ(ImagensDoPdf(damdfe.ArquivoPDF()), c.imagens);
        const auto paginas = PaginasDoPdf(damdfe.ArquivoPDF());
        ASSERT_EQ(paginas.size(), 1u);
        EXPECT_EQ(Contem(paginas[0], "TRANSPORTES EXEMPLO LTDA"), c.textosDoEmitente);
        EXPECT_EQ(Contem(paginas[0], "RUA DAS FLORES"), c.textosDoEmitente);
    }
}

} // namespace

namespace {

TEST(DAMDFEImpressao, VisualizacaoModalComAsFolhasDoManifesto) {
    // ImprimirDAMDFe blocks inside the modal preview until that dialog closes.
    TMotorMDFeDAMDFeRL damdfe; // previews by default
    TMDFe m;
    ManifestoAquaviario(m);
    auto& mun = m.infDoc.infMunDescarga.GetItem(0);
    // 150 CT-e keys push the aquatic manifest onto a second sheet.
    for (int i = 1; i <= 150; ++i) {
        mun.infCTe.New().chCTe = ChaveExemplo("57", i);
    }
    int paginas = -1;
    QString titulo;
    // The zero-delay timer fires from the event loop of the modal preview, once it is open. If no
    // preview is showing, the title and the page count keep their initial values and the checks
    // fail.
    QTimer::singleShot(0, [&] {
        if (auto* dialogo = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            titulo = dialogo->windowTitle();
            paginas = dialogo->findChild<QPrintPreviewWidget*>()->pageCount();
            // Rejecting the dialog closes it, which lets ImprimirDAMDFe return.
            dialogo->reject();
        }
    });
    damdfe.ImprimirDAMDFe(&m);
    EXPECT_EQ(titulo, QString::fromUtf8("Manifesto Eletrônico de Documentos Fiscais - MDF-e"));
    EXPECT_EQ(paginas, 2);
}

} // namespace

namespace {

// The program's own choice of where a job goes (no stand-in), counting the jobs handed on.
class DAMDFeContado : public TMotorMDFeDAMDFeRL {
public:
    int trabalhos = 0;
    void Executar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar) override {
        ++trabalhos;
        // Passes the job on to the base class, so the component's own output choice runs, while
        // the jobs are still counted.
        TMotorMDFeDAMDFeRL::Executar(impressora, pintar);
    }
};

// Printing shows the print dialog (the program's component has PrintDialog on); without any
// printer it opens on the PDF file, named after the key. Cancelling prints nothing.
TEST(DAMDFEImpressao, DialogoDeImpressaoOfereceOPdfSemImpressora) {
    // With false, PrintDialog is on; with true, MostraSetup is on instead. Either setting must
    // show the print dialog.
    for (const bool setup : {false, true}) {
        DAMDFeContado damdfe;
        damdfe.MostraPreview = false;
        damdfe.PrintDialog = !setup;
        damdfe.MostraSetup = setup;
        TMDFe m;
        ManifestoParaImpressao(m, Situacao::Autorizado);
        QString arquivo;
        bool dialogo = false;
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                dialogo = true;
                // The output file name is read from the dialog's printer before cancelling it.
                arquivo = d->printer()->outputFileName();
                d->reject();
            }
        });
        damdfe.ImprimirDAMDFe(&m);
        EXPECT_TRUE(dialogo) << setup;
        // Cancelling the dialog must start no job.
        EXPECT_EQ(damdfe.trabalhos, 0);
        // The PDF name is checked only when no printer is installed, because only then does the
        // dialog open on the file.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            EXPECT_TRUE(arquivo.endsWith("/" + QString::fromStdString(
                                                   mdfe::NormalizeAccessKey(m.infMDFe.Id)) +
                                         "-mdfe.pdf"))
                << arquivo.toStdString();
        }
    }
}

// Without the dialog and without a printer, the PDF is offered in a file dialog instead of the
// job failing; the file chosen gets the pages.
TEST(DAMDFEImpressao, SemImpressoraNemDialogoOPdfEOferecido) {
    // The file dialog only appears when no printer exists, so the test is skipped otherwise.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed";
    TempDir pasta;
    DAMDFeContado damdfe;
    damdfe.MostraPreview = false;
    damdfe.PrintDialog = false;
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    const fs::path destino = pasta.path() / "escolhido.pdf";
    QString proposto;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The file name the dialog proposes must end with the key followed by "-mdfe.pdf"
            // (checked at 497).
            proposto = d->selectedFiles().value(0);
            d->selectFile(QString::fromStdString(destino.string()));
            // Accepting through the meta-object system acts like the save button of the dialog.
            QMetaObject::invokeMethod(d, "accept");  // as the operator's "Salvar"
        }
    });
    damdfe.ImprimirDAMDFe(&m);
    EXPECT_TRUE(proposto.endsWith(QString::fromStdString(mdfe::NormalizeAccessKey(m.infMDFe.Id)) +
                                  "-mdfe.pdf"))
        << proposto.toStdString();
    // Choosing a file lets exactly one job run, and the chosen path receives the one sheet.
    EXPECT_EQ(damdfe.trabalhos, 1);
    const auto paginas = PaginasDoPdf(destino);
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_TRUE(Contem(paginas[0], "TRANSPORTES EXEMPLO LTDA"));
}

} // namespace
