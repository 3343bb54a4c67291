/*
 * Tests the XML writer's field, group, option, identifier and file output behaviour. Most field
 * cases go through `campo`, which writes one element named `t` on a new generator and copies out
 * the text and alerts, so no state carries over from one case to the next. Group tests call
 * `wGrupo` in open and close order on one generator. That order builds the indentation and the
 * path of open groups that alerts report, and that path must be empty again once every group is
 * closed. The identifier tests check which tag is chosen, how the number is cleaned and padded,
 * and which alerts follow.
 */
#include "mdfe/Gerador.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace varmet::mdfe;
using enum TpcnTipoCampo;

namespace {

// The generator's output text and alert list, copied out after a single write so each case
// compares plain values.
struct Resultado {
    std::string xml;
    std::vector<std::string> alertas;
};

// One field written by a fresh generator whose alerts carry only the message.
Resultado campo(TpcnTipoCampo tipo, int min, int max, int ocorrencias, const Valor& valor,
                TGeradorOpcoes opcoes = {}) {
    TGerador g;
    // The caller's options are copied first and the alert format is overridden after that, so
    // every case compares bare messages whatever options it passes.
    g.Opcoes = opcoes;
    g.Opcoes.FormatoAlerta = "%MSG%";
    // The ID `#1` and description `Campo` never reach the alerts, because the `%MSG%` format keeps
    // only the message.
    g.wCampo(tipo, "#1", "t", min, max, ocorrencias, valor, "Campo");
    return {g.ArquivoFormatoXML, g.ListaDeAlertas};
}

// Expected alert texts. The two size alerts also carry the offending value in brackets, which the
// cases append as `" [value]"`.
const std::string kMaior = "Tamanho maior que o máximo permitido";
const std::string kMenor = "Tamanho menor que o mínimo permitido";
const std::string kNenhum = "Nenhum valor informado";
const std::string kInvalido = "Conteúdo inválido";

// One table row. In these cases `ocorrencias` 1 writes an empty value as an empty element with an
// alert, 0 leaves an empty or zero value out, and -1 writes nothing even for a non-empty value. An
// empty `xml` means no output is expected.
struct CasoCampo {
    const char* nome;
    TpcnTipoCampo tipo;
    int min, max, ocorrencias;
    Valor valor;
    std::string xml;
    std::vector<std::string> alertas;
};

// Both date and time parts are nonzero, so each date, time and combined format shows distinct
// pieces; for example, `tcDatCFe` gives `20200305` and `tcHorCFe` gives `140709`.
const DateTime kMomento = DateTime::fromParts(2020, 3, 5, 14, 7, 9);

} // namespace

TEST(TGerador, FieldKindsFormatsLengthsAndAlerts) {
    // One character over the 60 allowed in the `str too long` case, so the text is still written
    // whole and only a size alert is raised.
    const std::string nome61(61, 'x');
    // Some rows worth tracing: `4x` as an integer writes 0 with no alert; 1.23455 at four places
    // rounds to 1.2346; `Açúcar` is six characters and fits a maximum of 6, written without
    // accents; an empty `tcEsp` raises the invalid-content alert before the no-value alert.
    const std::vector<CasoCampo> casos = {
        {"int zero mandatory padded", tcInt, 2, 2, 1, 0, "<t>00</t>", {}},
        {"int zero optional", tcInt, 2, 2, 0, 0, "", {}},
        {"int too long", tcInt, 1, 9, 1, 1234567890, "<t>1234567890</t>", {kMaior + " [1234567890]"}},
        {"int from text", tcInt, 1, 3, 1, "42", "<t>42</t>", {}},
        {"int not an integer", tcInt, 1, 3, 1, "4x", "<t>0</t>", {}},
        {"str empty mandatory", tcStr, 2, 60, 1, "", "<t/>", {kNenhum}},
        {"str empty optional", tcStr, 2, 60, 0, "", "", {}},
        {"str too long", tcStr, 2, 60, 1, nome61, "<t>" + nome61 + "</t>", {kMaior + " [" + nome61 + "]"}},
        {"str too short", tcStr, 2, 60, 1, "A", "<t>A</t>", {kMenor + " [A]"}},
        {"str trimmed", tcStr, 1, 5, 1, "  ab  ", "<t>ab</t>", {}},
        {"str counts characters", tcStr, 1, 6, 1, "Açúcar", "<t>Acucar</t>", {}},
        {"numstr padded", tcNumStr, 4, 4, 1, "12", "<t>0012</t>", {}},
        {"de2 fixed decimals", tcDe2, 1, 15, 1, Decimal::fromUnits(12345, 1), "<t>1234.50</t>", {}},
        {"de4 rounds half up", tcDe4, 1, 15, 1, Decimal::fromUnits(123455, 5), "<t>1.2346</t>", {}},
        {"de3 from double", tcDe3, 1, 15, 1, 2.5, "<t>2.500</t>", {}},
        {"de2 negative", tcDe2, 1, 15, 1, Decimal::fromUnits(-5, 1), "<t>-0.50</t>", {}},
        {"de2 zero optional", tcDe2, 1, 15, 0, Decimal(), "", {}},
        {"de2 zero mandatory", tcDe2, 1, 15, 1, Decimal(), "<t>0.00</t>", {}},
        {"de2 not a number", tcDe2, 1, 15, 1, "abc", "<t>0.00</t>", {}},
        {"de2 length counts separator", tcDe2, 1, 3, 1, Decimal(12345), "<t>12345.00</t>", {kMaior + " [12345]"}},
        {"de10 large value", tcDe10, 1, 40, 1, Decimal(900000000000000000), "<t>900000000000000000.0000000000</t>", {}},
        {"date", tcDat, 10, 10, 1, kMomento, "<t>2020-03-05</t>", {}},
        {"date zero optional", tcDat, 10, 10, 0, DateTime(), "", {}},
        {"date zero mandatory", tcDat, 10, 10, 1, DateTime(), "<t/>", {kNenhum}},
        {"datetime", tcDatHor, 19, 19, 1, kMomento, "<t>2020-03-05T14:07:09</t>", {}},
        {"time", tcHor, 8, 8, 1, kMomento, "<t>14:07:09</t>", {}},
        {"time midnight mandatory", tcHor, 8, 8, 1, DateTime::fromParts(2020, 3, 5), "<t/>", {kNenhum}},
        {"cfe date", tcDatCFe, 8, 8, 1, kMomento, "<t>20200305</t>", {}},
        {"cfe time", tcHorCFe, 6, 6, 1, kMomento, "<t>140709</t>", {}},
        {"due date", tcDatVcto, 10, 10, 1, kMomento, "<t>05/03/2020</t>", {}},
        {"esp empty mandatory", tcEsp, 14, 14, 1, "", "<t/>", {kInvalido, kNenhum}},
        {"esp not digits", tcEsp, 1, 5, 1, "12a", "<t>12a</t>", {kInvalido}},
        {"esp digits", tcEsp, 1, 5, 1, " 123 ", "<t>123</t>", {}},
        {"bool", tcBoolStr, 4, 5, 1, true, "<t>true</t>", {}},
        {"cfe date-time writes nothing inside", tcDatHorCFe, 0, 14, 0, kMomento, "<t></t>", {}},
        {"skipped", tcStr, 1, 1, -1, "long text", "", {}},
    };
    // Each case runs on its own generator through `campo`, and the case name labels any failure.
    for (const auto& c : casos) {
        const auto r = campo(c.tipo, c.min, c.max, c.ocorrencias, c.valor);
        EXPECT_EQ(r.xml, c.xml) << c.nome;
        EXPECT_EQ(r.alertas, c.alertas) << c.nome;
    }
}

TEST(TGerador, OptionsChangeDecimalsEmptyElementsAndOutput) {
    // With `SuprimirDecimais`, a zero fraction is dropped (1234.00 becomes `1234`) for both
    // Decimal and double input, but a nonzero fraction keeps every place.
    TGeradorOpcoes suprimir;
    suprimir.SuprimirDecimais = true;
    EXPECT_EQ(campo(tcDe2, 1, 15, 1, Decimal(1234), suprimir).xml, "<t>1234</t>");
    EXPECT_EQ(campo(tcDe2, 1, 15, 1, 1234.0, suprimir).xml, "<t>1234</t>");
    EXPECT_EQ(campo(tcDe2, 1, 15, 1, Decimal::fromUnits(12345, 1), suprimir).xml, "<t>1234.50</t>");
    // Without the extra character for the separator, 1234.50 no longer fits in 1-6.
    EXPECT_EQ(campo(tcDe2, 1, 6, 1, Decimal::fromUnits(12345, 1), suprimir).alertas,
              std::vector<std::string>{kMaior + " [1234.5]"});

    // `DecimalChar` replaces the point as the decimal separator.
    TGeradorOpcoes virgula;
    virgula.DecimalChar = ',';
    EXPECT_EQ(campo(tcDe2, 1, 15, 1, Decimal::fromUnits(12345, 1), virgula).xml, "<t>1234,50</t>");

    // When false, an empty element is written as a start tag plus an end tag instead of the short
    // `<t/>`.
    TGeradorOpcoes longa;
    longa.TagVaziaNoFormatoResumido = false;
    EXPECT_EQ(campo(tcStr, 1, 5, 1, "", longa).xml, "<t></t>");

    // Only validation: no XML text is produced, but the alerts are still raised.
    TGeradorOpcoes validar;
    validar.SomenteValidar = true;
    const auto r = campo(tcStr, 2, 60, 1, "", validar);
    EXPECT_EQ(r.xml, "");
    EXPECT_EQ(r.alertas, std::vector<std::string>{kNenhum});

    // The last argument is appended to the start tag, including the short empty form. The call
    // passing false writes its CDATA text as given, while the call after the prefix escapes `&`,
    // `<` and `>`.
    TGerador g;
    g.wCampo(tcStr, "", "t", 0, 50, 1, "", "", true, R"(a="1")");
    g.wCampo(tcStr, "", "t", 0, 50, 1, "v", "", true, R"(a="1")");
    g.wCampo(tcStr, "", "q", 0, 50, 1, "<![CDATA[a&b]]>", "", false);
    // The prefix applies to elements written after it is set, giving `ds:x`.
    g.Prefixo = "ds:";
    g.wCampo(tcStr, "", "x", 0, 50, 1, "A & B <c>");
    EXPECT_EQ(g.ArquivoFormatoXML,
              R"(<t a="1"/><t a="1">v</t><q><![CDATA[a&b]]></q><ds:x>A &amp; B &lt;c&gt;</ds:x>)");
}

TEST(TGerador, GroupsIndentAndBuildTheAlertPath) {
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.TamanhoIdentacao = 2;
    g.Opcoes.FormatoAlerta = "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%";
    // Groups listed between the bars are left out of the alert path, so in this test the path
    // starts at `<ide>`.
    g.setGruposForaDoCaminho("|?xml version|MDFe xmlns|infMDFe versao|");
    // With false, the declaration is written without becoming an open group, so no end tag is
    // expected for it.
    g.wGrupo(R"(?xml version="1.0" encoding="UTF-8"?)", "", false);
    g.wGrupo(R"(MDFe xmlns="http://www.portalfiscal.inf.br/mdfe")");
    g.wGrupo(R"(infMDFe versao="3.00" Id="MDFe1")");
    g.wGrupo("ide", "#004");
    EXPECT_EQ(g.IDNivel, "#004");
    g.wGrupo("infMunCarrega", "#020");
    // This mandatory field is empty, so it raises the one alert. Its `%TAGNIVEL%` comes out as the
    // open groups `<ide><infMunCarrega>`.
    g.wCampo(tcStr, "#022", "xMunCarrega", 2, 60, 1, "", "Nome do Município");
    g.wGrupo("/infMunCarrega");
    g.wCampo(tcInt, "#005", "cUF", 2, 2, 1, 35, "UF");
    g.wGrupo("/ide");
    g.wAlerta("#2", "y", "", "");  // an empty alert is not recorded
    g.wGrupo("/infMDFe");
    g.wGrupo("/MDFe");

    // Indentation puts each element on its own line ending in CR LF, with two spaces per open
    // level; the declaration and the root sit at level zero.
    EXPECT_EQ(g.ArquivoFormatoXML,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">\r\n"
              "  <infMDFe versao=\"3.00\" Id=\"MDFe1\">\r\n"
              "    <ide>\r\n"
              "      <infMunCarrega>\r\n"
              "        <xMunCarrega/>\r\n"
              "      </infMunCarrega>\r\n"
              "      <cUF>35</cUF>\r\n"
              "    </ide>\r\n"
              "  </infMDFe>\r\n"
              "</MDFe>\r\n");
    EXPECT_EQ(g.ListaDeAlertas,
              (std::vector<std::string>{
                  "[ <ide><infMunCarrega>xMunCarrega ] Nome do Município - Nenhum valor informado"}));
    // With every group closed, the alert path is empty and the indentation is back at 0.
    EXPECT_EQ(g.CaminhoGrupos(), "");
    EXPECT_EQ(g.NivelIdentacao(), 0);

    // Closing a "det…" group cuts the path before it, inner groups left open included.
    TGerador d;
    // Spaces separate the placeholders so an empty description stays visible: the second alert
    // reads `<a>y  N`, with two spaces.
    d.Opcoes.FormatoAlerta = "%TAGNIVEL%%TAG% %DESCRICAO% %MSG%";
    d.wGrupo("a");
    d.wGrupo("det nItem=\"1\"");
    d.wGrupo("prod");
    d.wAlerta("#1", "x", " D ", "M");
    d.wGrupo("/det");
    // `det` and the `prod` left open inside it are both gone from the path, so only `<a>` remains.
    d.wAlerta("#1", "y", "", "N");
    EXPECT_EQ(d.ListaDeAlertas, (std::vector<std::string>{"<a><det><prod>x D M", "<a>y  N"}));
}

// The default template is `TAG:<path> ID:id/tag(description) - message.`, with a final period
// added after the message.
TEST(TGerador, DefaultAlertTemplate) {
    TGerador g;
    g.setGruposForaDoCaminho("|?xml version|MDFe xmlns|infMDFe versao|");
    // `MDFe xmlns` is in the excluded list, so only `<ide>` appears after `TAG:`.
    g.wGrupo("MDFe xmlns=\"x\"");
    g.wGrupo("ide", "#004");
    g.wAlerta("#005", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas[0],
              "TAG:<ide> ID:#005/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido.");
}

TEST(TGerador, CnpjCpfFields) {
    // Inputs to `wCampoCNPJCPF`: the number as typed, whether it is mandatory, and whether short
    // numbers are padded with zeros.
    struct Caso {
        const char* numero;
        bool obrigatorio;
        bool preencheZeros;
        std::string xml;
        std::vector<std::string> alertas;
    };
    // Punctuation is removed and letters are uppercased. Numbers with 11 or fewer digits come out
    // as `CPF` (`123` padded to `00000000123`), and longer ones as `CNPJ` (13 digits padded to
    // 14). An empty mandatory value writes 14 zeros with an alert, and 15 digits also raise the
    // size and `CNPJ-CPF` alerts.
    const std::vector<Caso> casos = {
        {"529.982.247-25", true, true, "<CPF>52998224725</CPF>", {}},
        {"", false, true, "", {}},
        {"", true, true, "<CNPJ>00000000000000</CNPJ>", {"CNPJ:Conteúdo inválido"}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"12.abc.345/01de-35", true, true, "<CNPJ>12ABC34501DE35</CNPJ>", {}},
        {"11222333000182", true, true, "<CNPJ>11222333000182</CNPJ>", {"CNPJ:Conteúdo inválido"}},
        {"1222333000181", true, true, "<CNPJ>01222333000181</CNPJ>", {"CNPJ:Conteúdo inválido"}},
        {"123", true, true, "<CPF>00000000123</CPF>", {"CPF:Conteúdo inválido"}},
        {"12345", true, false, "<CPF>12345</CPF>",
         {"CPF:Conteúdo inválido", "CNPJ-CPF:Conteúdo inválido"}},
        {"112223330001811", true, true, "<CNPJ>112223330001811</CNPJ>",
         {"CNPJ:Tamanho maior que o máximo permitido [112223330001811]", "CNPJ:Conteúdo inválido",
          "CNPJ-CPF:Conteúdo inválido"}},
    };
    // The `%TAG%:%MSG%` format shows which tag was chosen next to each message.
    for (const auto& c : casos) {
        TGerador g;
        g.Opcoes.FormatoAlerta = "%TAG%:%MSG%";
        g.wCampoCNPJCPF("#1", "#2", c.numero, c.obrigatorio, c.preencheZeros);
        EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.numero;
        EXPECT_EQ(g.ListaDeAlertas, c.alertas) << c.numero;
    }

    // A wrong check digit still writes the number and raises one alert, with description
    // `CNPJ(MF)` or `CPF`. `123` with 1 as the last argument writes an empty `<CNPJ/>` with no
    // alert, and an empty optional CPF writes nothing.
    TGerador g;
    g.Opcoes.FormatoAlerta = "%ID% %TAG% %DESCRICAO%:%MSG%";
    g.wCampoCNPJ("#061", "11.222.333/0001-81", 1058);
    g.wCampoCNPJ("#061", "12ABC34501DE35", 1058);
    g.wCampoCNPJ("#061", "11222333000180", 1058);
    g.wCampoCNPJ("#061", "123", 1);
    g.wCampoCPF("#062", "529.982.247-25", 1058);
    g.wCampoCPF("#062", "52998224724", 1058);
    g.wCampoCPF("#062", "", 1058, false);
    EXPECT_EQ(g.ArquivoFormatoXML,
              "<CNPJ>11222333000181</CNPJ><CNPJ>12ABC34501DE35</CNPJ><CNPJ>11222333000180</CNPJ>"
              "<CNPJ/><CPF>52998224725</CPF><CPF>52998224724</CPF>");
    EXPECT_EQ(g.ListaDeAlertas,
              (std::vector<std::string>{"#061 CNPJ CNPJ(MF):Conteúdo inválido",
                                        "#062 CPF CPF:Conteúdo inválido",
                                        "#062 CPF CPF:Conteúdo inválido"}));
}

TEST(TGerador, SavesTheXmlWholeOrNotAtAll) {
    const auto dir = std::filesystem::temp_directory_path() / "varmet_gerador_test";
    // The folder is cleared before the test and removed after it, so files left from an earlier
    // run cannot satisfy the checks.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TGerador g;
    g.wGrupo("a");
    g.wCampo(tcStr, "", "b", 0, 9, 1, "São");
    g.wGrupo("/a");
    ASSERT_TRUE(g.SalvarArquivo(dir / "x.xml"));
    std::ifstream f(dir / "x.xml", std::ios::binary);
    const std::string lido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The file holds exactly the generated text, with the accent already removed when the field
    // was written.
    EXPECT_EQ(lido, "<a><b>Sao</b></a>");
    // Saving into a folder that does not exist fails and does not create that folder.
    EXPECT_FALSE(g.SalvarArquivo(dir / "missing" / "x.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}
