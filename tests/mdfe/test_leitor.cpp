#include "mdfe/ErroMDFe.h"
#include "mdfe/Leitor.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/TextoXml.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>
#include <string>

using namespace varmet::mdfe;
using enum TpcnTipoCampo;

namespace {

const char* const kDoc =
    "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
    "<infMDFe versao=\"3.00\" Id=\"MDFe3520\">"
    "<ide><cUF>35</cUF><dhEmi>2020-03-05T14:07:09-03:00</dhEmi>"
    "<infMunCarrega><cMunCarrega>3550308</cMunCarrega><xMunCarrega>S&#xC3;O PAULO</xMunCarrega></infMunCarrega>"
    "<infMunCarrega><cMunCarrega>3509502</cMunCarrega><xMunCarrega>CAMPINAS</xMunCarrega></infMunCarrega>"
    "<infMunCarrega><cMunCarrega>3304557</cMunCarrega><xMunCarrega>RIO</xMunCarrega></infMunCarrega>"
    "</ide>"
    "<infModal versaoModal='3.00'><rodo><veicTracao><placa>ABC1234</placa></veicTracao></rodo></infModal>"
    "</infMDFe>"
    "<infMDFeSupl><qrCodMDFe><![CDATA[https://x?chMDFe=1&tpAmb=2]]></qrCodMDFe></infMDFeSupl>"
    "</MDFe>";

} // namespace

TEST(TLeitor, CutsNestedRepeatedAndMissingGroups) {
    TLeitor l;
    l.setArquivo(kDoc);
    EXPECT_EQ(l.rExtrai(1, "infMDFe").substr(0, 34), "<infMDFe versao=\"3.00\" Id=\"MDFe352");
    // "<infMDFe" must not match "<infMDFeSupl>".
    EXPECT_EQ(l.rExtrai(1, "infMDFeSupl").substr(0, 24), "<infMDFeSupl><qrCodMDFe>");
    ASSERT_FALSE(l.rExtrai(1, "infMDFe").empty());
    ASSERT_FALSE(l.rExtrai(2, "ide").empty());

    const char* const municipios[] = {"3550308", "3509502", "3304557"};
    for (int i = 1; i <= 3; ++i) {
        ASSERT_FALSE(l.rExtrai(3, "infMunCarrega", "", i).empty()) << i;
        EXPECT_EQ(l.rTexto("cMunCarrega"), municipios[i - 1]);
    }
    EXPECT_TRUE(l.rExtrai(3, "infMunCarrega", "", 4).empty());
    EXPECT_TRUE(l.Grupo().empty());
    // Out of order, the same items.
    EXPECT_EQ((l.rExtrai(3, "infMunCarrega", "", 2), l.rTexto("cMunCarrega")), "3509502");
    EXPECT_EQ((l.rExtrai(3, "infMunCarrega", "", 1), l.rTexto("cMunCarrega")), "3550308");

    // A missing group empties Grupo and leaves the levels alone.
    EXPECT_TRUE(l.rExtrai(3, "infMunDescarga").empty());
    EXPECT_TRUE(l.Grupo().empty());
    EXPECT_EQ(l.Nivel(2).substr(0, 5), "<ide>");
    EXPECT_EQ(l.Nivel(3).substr(0, 15), "<infMunCarrega>");
    // Tag names match with their letter case.
    EXPECT_TRUE(l.rExtrai(2, "IDE").empty());
    // Attributes on the opening tag; a group nested deeper.
    EXPECT_FALSE(l.rExtrai(2, "infModal").empty());
    EXPECT_EQ(l.rAtributo("versaoModal"), "3.00");
    EXPECT_FALSE(l.rExtrai(3, "veicTracao").empty());
    EXPECT_EQ(l.rTexto("placa"), "ABC1234");
    // Invalid levels read nothing.
    EXPECT_TRUE(l.rExtrai(0, "ide").empty());
    EXPECT_TRUE(l.rExtrai(11, "ide").empty());
}

TEST(TLeitor, ListPositionFollowsTheDocument) {
    TLeitor l;
    l.setArquivo("<a><i>1</i><i>2</i><i>3</i></a>");
    ASSERT_FALSE(l.rExtrai(1, "i", "", 2).empty());
    EXPECT_EQ(l.rInteiro("i"), 2);
    // A new document must not reuse where the previous one's list stopped.
    l.setArquivo("<a><i>7</i><x/><i>8</i><i>9</i></a>");
    ASSERT_FALSE(l.rExtrai(1, "i", "", 3).empty());
    EXPECT_EQ(l.rInteiro("i"), 9);
    // Nor a new group at the source level.
    l.setArquivo("<r><a><i>1</i><i>2</i></a><a><i>5</i><i>6</i></a></r>");
    ASSERT_FALSE(l.rExtrai(1, "a", "", 1).empty());
    ASSERT_FALSE(l.rExtrai(2, "i", "", 2).empty());
    EXPECT_EQ(l.rInteiro("i"), 2);
    ASSERT_FALSE(l.rExtrai(1, "a", "", 2).empty());
    ASSERT_FALSE(l.rExtrai(2, "i", "", 2).empty());
    EXPECT_EQ(l.rInteiro("i"), 6);
    // A different end tag over the same source.
    ASSERT_FALSE(l.rExtrai(1, "a", "i", 3).empty());
    EXPECT_EQ(l.Grupo(), "<a><i>5</i>");
}

// Items of a long list read only from themselves: an optional group or field one item lacks is
// not taken from the item after it, also at the list's last item and at the edges of an item.
TEST(TLeitor, ListItemsReadOnlyTheirOwnOptionalGroupsAndFields) {
    std::string doc = "<infDoc><infMunDescarga>";
    for (int i = 1; i <= 3000; ++i) {
        doc += "<infCTe><chCTe>" + std::to_string(i) + "</chCTe>";
        if (i % 2 == 0) {
            doc += "<SegCodBarra>S" + std::to_string(i) + "</SegCodBarra>";
        }
        if (i % 3 == 0) {
            doc += "<infUnidTransp><idUnidTransp>U" + std::to_string(i) + "</idUnidTransp></infUnidTransp>";
        }
        if (i % 5 == 0) {
            doc += "<indPrestacaoParcial>1</indPrestacaoParcial>";
        }
        doc += "</infCTe>";
    }
    doc += "</infMunDescarga></infDoc><tot><qCTe>3000</qCTe></tot>";
    TLeitor l;
    l.setArquivo(doc);
    ASSERT_FALSE(l.rExtrai(1, "infDoc").empty());
    ASSERT_FALSE(l.rExtrai(2, "infMunDescarga").empty());
    int lidos = 0;
    for (int j = 1; !l.rExtrai(3, "infCTe", "", j).empty(); ++j) {
        lidos = j;
        const std::string n = std::to_string(j);
        ASSERT_EQ(l.rTexto("chCTe"), n);
        EXPECT_EQ(l.rTexto("SegCodBarra"), j % 2 == 0 ? "S" + n : "") << j;
        EXPECT_EQ(l.rTexto("indPrestacaoParcial"), j % 5 == 0 ? "1" : "") << j;
        const bool unidade = !l.rExtrai(4, "infUnidTransp").empty();
        EXPECT_EQ(unidade, j % 3 == 0) << j;
        if (unidade) {
            EXPECT_EQ(l.rTexto("idUnidTransp"), "U" + n);
        }
        EXPECT_TRUE(l.rExtrai(4, "infUnidTransp", "", 2).empty()) << j;
        // The item again, after its own groups.
        ASSERT_FALSE(l.rExtrai(3, "infCTe", "", j).empty());
        EXPECT_EQ(l.rTexto("chCTe"), n);
    }
    EXPECT_EQ(lidos, 3000);
    // Groups after the list, and a group that is absent from the whole document.
    EXPECT_TRUE(l.rExtrai(1, "seg").empty());
    ASSERT_FALSE(l.rExtrai(1, "tot").empty());
    EXPECT_EQ(l.rInteiro("qCTe"), 3000);
    // End tags of the document outside the text cut from end no group in it.
    EXPECT_TRUE(l.rExtrai(2, "qCTe", "infDoc").empty());
    EXPECT_TRUE(l.rExtrai(2, "qCTe", "infCTe", 2).empty());
    EXPECT_EQ(l.rExtrai(2, "qCTe", "tot"), "<qCTe>3000</qCTe></tot>");
}

namespace {

// The reader's group cutting and field reading written as plain searches over copies, to hold
// the reader to the same answers on any text.
struct LeitorModelo {
    std::array<std::string, TLeitor::kNiveis> niveis;
    std::string grupo;

    std::string rExtrai(int nivel, std::string_view inicio, std::string_view fim, int item) {
        grupo.clear();
        if (nivel < 1 || nivel >= TLeitor::kNiveis || inicio.empty()) {
            return grupo;
        }
        const std::string& s = niveis[static_cast<std::size_t>(nivel - 1)];
        std::string agulha = "</" + std::string(fim.empty() ? inicio : fim) + ">";
        std::size_t de = 0;
        for (int k = 1; k < item; ++k) {
            const auto p = s.find(agulha, de);
            if (p == std::string::npos) {
                return grupo;
            }
            de = p + agulha.size();
        }
        std::size_t ate = s.find(agulha, de);
        if (ate != std::string::npos) {
            ate += agulha.size();
        } else {
            agulha.back() = ':';
            const auto q = s.find(agulha, de);
            if (q == std::string::npos) {
                return grupo;
            }
            const auto gt = s.find('>', q);
            ate = gt == std::string::npos ? q + agulha.size() : gt + 1;
        }
        const std::string dentro = s.substr(de, ate - de);
        for (const char fecho : {'>', ' ', ':'}) {
            const auto abre = dentro.find("<" + std::string(inicio) + fecho);
            if (abre != std::string::npos) {
                grupo = std::string(TrimRightBlanks(std::string_view(dentro).substr(abre)));
                niveis[static_cast<std::size_t>(nivel)] = grupo;
                return grupo;
            }
        }
        return grupo;
    }

    std::string rCampo(std::string_view tag, std::string_view parada) const {
        const auto minusculas = [](std::string t) {
            for (char& c : t) {
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            return t;
        };
        const std::string g = minusculas(grupo);
        const std::string t = minusculas(std::string(tag));
        std::size_t abre = g.find("<" + t + ">");
        std::size_t inicio = abre + t.size() + 2;
        std::size_t fim = g.find("</" + t + ">", abre == std::string::npos ? 0 : inicio);
        if (fim == std::string::npos || (abre == std::string::npos && fim == 0)) {
            return {};
        }
        if (abre == std::string::npos) {
            const auto gt = g.rfind('>', fim - 1);
            if (gt == std::string::npos) {
                return {};
            }
            inicio = abre = gt + 1;
        }
        if (!parada.empty()) {
            const auto p = g.find("<" + minusculas(std::string(parada)) + ">");
            if (p != std::string::npos && p < abre) {
                return {};
            }
        }
        return std::string(TrimBlanks(std::string_view(grupo).substr(inicio, fim - inicio)));
    }
};

} // namespace

// Random texts over a few tag names, in every spelling the searches tell apart (letter case,
// attributes, prefixes, unclosed and stray tags), whole or a part of them, cut and read at random:
// the reader answers as the plain searches do, whatever list positions and levels it reused.
TEST(TLeitor, CutsAndReadsAsPlainSearchesDoOnAnyText) {
    const std::vector<std::string> pecas = {
        "<a>", "</a>", "<a x=\"1\">", "</a:", "<a:", "<A>", "</A>", "<ab>", "</ab>", "<b>", "</b>",
        "<b ", "</b:x>", "<c>", "</c>", "1", " ", "x", ">", "<", "</", ":", "<a", "</a"};
    const std::vector<std::string> tags = {"a", "ab", "b", "c", "A", "a:"};
    std::mt19937 aleatorio(25);
    const auto sorteio = [&](std::size_t n) { return static_cast<std::size_t>(aleatorio() % n); };
    for (int rodada = 0; rodada < 300; ++rodada) {
        std::string doc;
        const std::size_t tamanho = 5 + sorteio(rodada % 10 == 0 ? 4000 : 120);
        for (std::size_t i = 0; i < tamanho; ++i) {
            doc += pecas[sorteio(pecas.size())];
        }
        TLeitor l;
        l.setArquivoEmFormaDeLeitura(doc);
        LeitorModelo m;
        m.niveis[0] = doc;
        if (rodada % 2 == 1) {
            // A part of the document that may end or start inside a tag.
            const std::size_t de = sorteio(doc.size() / 4 + 1);
            const std::size_t ate = doc.size() - sorteio(doc.size() / 4 + 1);
            l.LimitarArquivo(std::string_view(l.Arquivo()).substr(de, ate - de));
            m.niveis[0] = doc.substr(de, ate - de);
        }
        for (int passo = 0; passo < 60; ++passo) {
            const int nivel = 1 + static_cast<int>(sorteio(4));
            const std::string& inicio = tags[sorteio(tags.size())];
            const std::string fim = sorteio(4) == 0 ? tags[sorteio(tags.size())] : "";
            const int item = 1 + static_cast<int>(sorteio(5));
            ASSERT_EQ(std::string(l.rExtrai(nivel, inicio, fim, item)), m.rExtrai(nivel, inicio, fim, item))
                << doc << "\n" << nivel << ' ' << inicio << ' ' << fim << ' ' << item;
            const std::string& campo = tags[sorteio(tags.size())];
            const std::string parada = sorteio(3) == 0 ? tags[sorteio(tags.size())] : "";
            ASSERT_EQ(l.rCampo(tcEsp, campo, parada).asString(), m.rCampo(campo, parada))
                << m.grupo << "\n" << campo << ' ' << parada;
        }
    }
}

TEST(TLeitor, LevelsAndGroupOutliveRecutsAndNewDocuments) {
    TLeitor l;
    l.setArquivo("<r><a><b><c>1</c></b><b><c>2</c></b></a><a><b><c>3</c></b></a></r>");
    ASSERT_FALSE(l.rExtrai(1, "a").empty());
    ASSERT_FALSE(l.rExtrai(2, "b", "", 2).empty());
    // Re-cutting the level below leaves the level above as it was cut.
    ASSERT_FALSE(l.rExtrai(1, "a", "", 2).empty());
    EXPECT_EQ(l.Nivel(2), "<b><c>2</c></b>");
    // A level cut again reads from the new text of the level below it.
    ASSERT_FALSE(l.rExtrai(2, "b").empty());
    EXPECT_EQ(l.rInteiro("c"), 3);
    // Loading another document keeps the levels and the group it had.
    const std::string grupo(l.Grupo());
    l.setArquivo("<x><b><c>9</c></b></x>");
    EXPECT_EQ(l.Grupo(), grupo);
    EXPECT_EQ(l.Nivel(1), "<a><b><c>3</c></b></a>");
    EXPECT_EQ(l.rInteiro("c"), 3);
    // Nested groups of the same name: from the first start tag to the first end tag.
    l.setArquivo("<r><a><a><i>1</i></a><i>2</i></a></r>");
    EXPECT_EQ(l.rExtrai(1, "a"), "<a><a><i>1</i></a>");
    EXPECT_EQ(l.rExtrai(2, "a"), "<a><a><i>1</i></a>");
    EXPECT_EQ(l.rExtrai(3, "a", "", 2), "");
}

TEST(TLeitor, LimitedDocumentReadsOnlyItsPartUntilRestored) {
    TLeitor l;
    l.setArquivo("<r><i>0</i><p><i>1</i><i>2</i></p><i>3</i></r>");
    ASSERT_FALSE(l.rExtrai(1, "i", "", 2).empty());
    EXPECT_EQ(l.rInteiro("i"), 1);
    const std::string_view parte = PrimeiroElemento(l.Arquivo(), "p");
    l.LimitarArquivo(parte);
    l.setGrupoDoArquivo();
    EXPECT_EQ(l.Grupo(), "<p><i>1</i><i>2</i></p>");
    // The list position of the whole text is not taken for the part.
    ASSERT_FALSE(l.rExtrai(1, "i", "", 2).empty());
    EXPECT_EQ(l.rInteiro("i"), 2);
    EXPECT_TRUE(l.rExtrai(1, "i", "", 3).empty());
    l.RestaurarArquivo();
    ASSERT_FALSE(l.rExtrai(1, "i", "", 4).empty());
    EXPECT_EQ(l.rInteiro("i"), 3);
    // A text from elsewhere is kept as a copy, and the whole document still comes back.
    l.LimitarArquivo(std::string("<q><i>7</i></q>"));
    ASSERT_FALSE(l.rExtrai(1, "q").empty());
    EXPECT_EQ(l.rInteiro("i"), 7);
    l.RestaurarArquivo();
    EXPECT_EQ(l.Nivel(0), l.Arquivo());
}

TEST(TLeitor, FieldNamesIgnoreLetterCaseUpToTheGroupEdges) {
    struct Caso {
        const char* grupo;
        const char* tag;
        const char* esperado;
    };
    const Caso casos[] = {
        {"<cUF>35</cUF>", "cuf", "35"},             // the group is the field alone
        {"<CUF>35</Cuf>", "cUF", "35"},             // other spellings of the same name
        {"<g><cUF>35</cUF", "cUF", ""},             // the end tag cut at the group's end
        {"<g><cUF>35</cUF>", "cUF", "35"},          // the end tag ends the group
        {"<g><cUFx>1</cUFx><cUF>2</cUF></g>", "cUF", "2"},
        {"<g><a x='1'>3</A></g>", "a", "3"},        // a start tag with attributes
        {"<c", "cUF", ""},                          // shorter than the tag
        {"<g><Ã>4</Ã></g>", "Ã", "4"},
    };
    TLeitor l;
    for (const auto& c : casos) {
        l.setGrupo(c.grupo);
        EXPECT_EQ(l.rTexto(c.tag), c.esperado) << c.grupo;
    }
}

TEST(TLeitor, ReadsTypedFields) {
    TLeitor l;
    l.setGrupo(
        "<g><CUF> 35 </cuf><dhEmi>2020-03-05T14:07:09-03:00</dhEmi><dBR>05/03/2020 14:07:09</dBR>"
        "<d>2020-03-05</d><h>14:07:09</h><dc>20200305</dc><hc>140709</hc><dhc>20200305140709</dhc>"
        "<v>05/03/2020</v><n>1.234,56</n><x> A &amp; B </x><e> A &amp; B </e><i>12a3</i>"
        "<at a=\"1\">com atributo</at><big>99999999999999999999</big>"
        "<stop/><stop></stop><late>9</late></g>");
    EXPECT_EQ(l.rCampo(tcInt, "cUF").asInt(), 35);
    EXPECT_EQ(l.rCampo(tcDatHor, "dhEmi").asDateTime(), DateTime::fromParts(2020, 3, 5, 14, 7, 9));
    EXPECT_EQ(l.rCampo(tcDatHor, "dBR").asDateTime(), DateTime::fromParts(2020, 3, 5, 14, 7, 9));
    EXPECT_EQ(l.rCampo(tcDat, "d").asDateTime(), DateTime::fromParts(2020, 3, 5));
    EXPECT_EQ(l.rCampo(tcHor, "h").asDateTime(), DateTime::fromParts(1899, 12, 30, 14, 7, 9));
    EXPECT_EQ(l.rCampo(tcDatCFe, "dc").asDateTime(), DateTime::fromParts(2020, 3, 5));
    EXPECT_EQ(l.rCampo(tcHorCFe, "hc").asDateTime(), DateTime::fromParts(1899, 12, 30, 14, 7, 9));
    EXPECT_EQ(l.rCampo(tcDatHorCFe, "dhc").asDateTime(), DateTime::fromParts(2020, 3, 5, 14, 7, 9));
    EXPECT_EQ(l.rCampo(tcDatVcto, "v").asDateTime(), DateTime::fromParts(2020, 3, 5));
    EXPECT_EQ(l.rCampo(tcDe2, "n").asDecimal(), Decimal::fromUnits(123456, 2));
    EXPECT_EQ(l.rTexto("x"), "A & B");
    EXPECT_EQ(l.rCampo(tcEsp, "e").asString(), "A &amp; B");
    EXPECT_EQ(l.rInteiro("i"), 123);
    EXPECT_EQ(l.rTexto("at"), "com atributo");
    EXPECT_EQ(l.rInteiro("big"), 0);
    // Absent fields give their defaults.
    EXPECT_EQ(l.rTexto("none"), "");
    EXPECT_EQ(l.rInteiro("none"), 0);
    EXPECT_TRUE(l.rCampo(tcDatHor, "none").asDateTime().isNull());
    EXPECT_TRUE(l.rCampo(tcDe4, "none").asDecimal().isZero());
    // A stop tag before the field hides it.
    EXPECT_EQ(l.rTexto("late", "stop"), "");
    EXPECT_EQ(l.rTexto("x", "stop"), "A & B");
}

TEST(TLeitor, RejectsUnreadableKindsAndMalformedDates) {
    TLeitor l;
    l.setGrupo("<g><f>abc</f><d>2020-1x-05</d><m>2020-02-30</m><s>2020-03</s></g>");
    for (const auto tipo : {tcNumStr, tcBoolStr, tcStrOrig}) {
        try {
            l.rCampo(tipo, "f");
            FAIL() << "expected an error";
        } catch (const ErroMDFe& e) {
            EXPECT_STREQ(e.what(), "Tag <F> com conteúdo inválido. abc");
        }
    }
    EXPECT_THROW(l.rCampo(tcDat, "d"), ErroMDFe);
    EXPECT_THROW(l.rCampo(tcDat, "m"), ErroMDFe);
    EXPECT_THROW(l.rCampo(tcDatHor, "s"), ErroMDFe);
}

TEST(TLeitor, AttributesDocumentNumbersAndLoading) {
    TLeitor l;
    std::istringstream in("\xEF\xBB\xBF<a Id='x1' versao=\"1.00\"><b versao = \"x\" /><infMDFe versao=\"3.00\" Id=\"MDFe35&amp;\"><CPF>123</CPF></infMDFe></a>");
    ASSERT_TRUE(l.CarregarArquivo(in));
    EXPECT_EQ(l.Arquivo().substr(0, 2), "<a");
    l.setGrupo(l.Arquivo());
    EXPECT_EQ(l.rAtributo("Id"), "x1");
    EXPECT_EQ(l.rAtributo("versao="), "1.00");
    EXPECT_EQ(l.rAtributo("versao", "infMDFe"), "3.00");
    EXPECT_EQ(l.rAtributo("Id", "infMDFe"), "MDFe35&");
    EXPECT_EQ(l.rAtributo("nada"), "");
    EXPECT_EQ(l.rCampoCNPJCPF(), "123");
    EXPECT_EQ(TLeitor::PosLast("ab", "abcab"), 4u);
    EXPECT_EQ(TLeitor::PosLast("x", "abc"), 0u);
}

TEST(TLeitor, LoadingRefusesWhatIsNoDocumentFileWithItsReason) {
    TLeitor l;
    const std::filesystem::path pasta = std::filesystem::temp_directory_path();
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"/nonexistent/file.xml", "Arquivo não encontrado: /nonexistent/file.xml"},
        {pasta.string(), "O caminho " + pasta.string() + " é uma pasta, não um arquivo."},
        // A device without end is read up to the limit, not until memory runs out.
        {"/dev/zero", "O arquivo /dev/zero passa do limite de 50 MB para um documento."},
    };
    for (const auto& [caminho, mensagem] : casos) {
        try {
            l.CarregarArquivo(caminho);
            ADD_FAILURE() << caminho;
        } catch (const ErroMDFe& e) {
            EXPECT_EQ(e.what(), mensagem);
        }
    }
}

// Every spelling XML allows for the same content reads alike, so a document respelled after it
// was signed reads as signed: comments and processing instructions are no content, CDATA is text,
// tags and attributes have one form.
TEST(TLeitor, ReadsEverySpellingOfTheSameContentAlike) {
    const std::string esperado = "EMPRESA <A> & B";
    const std::vector<std::string> grafias = {
        "<emit><xNome>EMPRESA &lt;A&gt; &amp; B</xNome></emit>",
        "<emit><!--<xNome>FORJADA</xNome>--><xNome>EMPRESA &lt;A> &amp; B</xNome></emit>",
        "<emit><?pi <xNome>FORJADA</xNome>?><xNome>EMPRESA <![CDATA[<A> & B]]></xNome></emit>",
        "<emit><xNome\n>EMPRESA <!-- x -->&#60;A&#x3E; &#38; B</xNome\t></emit >",
        "<emit><xNome a = 'v\"' >EMPRESA &lt;A&gt; &amp; B</xNome></emit>",
        "<emit><x/><xNome>EMPRESA <![CDATA[<A>]]><![CDATA[ & B]]></xNome><xNome>OUTRA</xNome></emit>",
    };
    for (const auto& g : grafias) {
        TLeitor l;
        l.setArquivo("<?xml version='1.0' encoding='utf-8'?><!-- <emit><xNome>FORJADA</xNome></emit> -->" + g);
        ASSERT_FALSE(l.rExtrai(1, "emit").empty()) << g;
        EXPECT_EQ(l.rTexto("xNome"), esperado) << g;
    }
    // The one form: an empty element gets its end tag, attributes double quotes, line ends LF.
    TLeitor l;
    l.setArquivo("<a\r\n b='1'\tc=\"x'y\"/><t>1\r\n2\r3</t>");
    EXPECT_EQ(l.Arquivo(), "<a b=\"1\" c=\"x'y\"></a><t>1\n2\n3</t>");
    // A "<" that opens no tag is text, never a tag.
    l.setArquivo("<a><b>1</b><c x=\"<\"><b>2</b></a>");
    EXPECT_EQ(l.Arquivo(), "<a><b>1</b>&lt;c x=\"&lt;\"&gt;<b>2</b></a>");
}

TEST(TLeitor, RefusesDocumentTypesAndOtherEncodings) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"<!DOCTYPE a [<!ENTITY e \"FORJADA\">]><a>&e;</a>",
         "O documento traz uma declaração DOCTYPE, que não é aceita."},
        {"<?xml version=\"1.0\"?>\n<!doctype a SYSTEM \"file:///etc/passwd\"><a/>",
         "O documento traz uma declaração DOCTYPE, que não é aceita."},
        {"<a><!ENTITY x \"y\"></a>", "O documento traz uma declaração que não é aceita: <!ENTITY x \"y\"></a>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
         "O documento declara a codificação \"ISO-8859-1\": apenas documentos em UTF-8 são aceitos."},
    };
    for (const auto& [texto, mensagem] : casos) {
        TLeitor l;
        try {
            l.setArquivo(texto);
            ADD_FAILURE() << texto;
        } catch (const ErroMDFe& e) {
            EXPECT_EQ(e.what(), mensagem);
        }
    }
    // Inside a comment or a CDATA section the same text is no declaration.
    TLeitor l;
    l.setArquivo("<a><!-- <!DOCTYPE x> --><![CDATA[<!DOCTYPE y>]]></a>");
    EXPECT_EQ(l.Arquivo(), "<a>&lt;!DOCTYPE y&gt;</a>");
}

TEST(MarcacaoXml, FirstElementAndSearchesOutsideComments) {
    const std::string t = TextoParaLeitura(
        "<r><infMDFeSupl/><infMDFe Id=\"1\"><infMDFe>dentro</infMDFe><b/></infMDFe><infMDFe Id=\"2\"></infMDFe></r>");
    EXPECT_EQ(PrimeiroElemento(t, "infMDFe"),
              "<infMDFe Id=\"1\"><infMDFe>dentro</infMDFe><b></b></infMDFe>");
    EXPECT_EQ(PrimeiroElemento(t, "b"), "<b></b>");
    EXPECT_EQ(PrimeiroElemento(t, "nada"), "");
    EXPECT_EQ(PrimeiroElemento("<a><a></a>", "a"), ""); // not closed
    const std::string s = "<!--</MDFe>--><![CDATA[</MDFe>]]><?p </MDFe>?><MDFe></MDFe><x/>";
    EXPECT_EQ(BuscarNaMarcacao(s, "</MDFe>"), s.find("<MDFe>") + 6);
    EXPECT_EQ(BuscarNaMarcacao(s, "</MDFe>", s.find("<x/>")), std::string::npos);
    EXPECT_EQ(BuscarNaMarcacao("<!-- </MDFe>", "</MDFe>"), std::string::npos);
}
