// What the DAMDFE shows, read from the computed texts before painting.

#include "mdfe/ChaveAcesso.h"
#include "report/DadosDAMDFe.h"
#include "report/FormatosDAMDFe.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/report/DAMDFeTeste.h"

#include <gtest/gtest.h>

namespace {

using namespace varmet;
using namespace varmet::report;
using namespace varmet::testing;
using mdfe::DateTime;
using mdfe::TMDFe;

// A fixed print time makes the printed date text repeatable. The DAMDFE shows it only to the
// minute ("08:05").
const DateTime kAgora = DateTime::fromParts(2024, 6, 1, 8, 5, 59);

// Only digits count. All zeros give "". A leading zero before the area code is dropped, except in
// a 0800 number. 55 in front is read as the country code, with zeros after it dropped. Without an
// area code the number is split before its last four digits. Example: "011 3333-4444" gives
// 01133334444, then 1133334444, then area 11 and 3333-4444.
TEST(FormatosDAMDFe, Telefone) {
    const std::pair<const char*, const char*> casos[] = {
        {"", ""},
        {"0", ""},
        {"000", ""},
        {"912345678", "91234-5678"},
        {"(11) 3333-4444", "(11)3333-4444"},
        {"011 3333-4444", "(11)3333-4444"}, // leading zero dropped
        {"0800 123 4567", "0800-123-4567"}, // toll-free number
        {"800 123 4567", "(80)0123-4567"},  // no leading zero: an ordinary number
        {"11 91234-5678", "(11)91234-5678"},
        {"55 11 3333-4444", "+55(11)3333-4444"},
        {"55 11 91234-5678", "+55(11)91234-5678"},
        {"55 011 91234-5678", "+55(11)91234-5678"}, // zeros after the country code dropped
        {"3333-4444", "3333-4444"},
        {"1234567", "1234-567"},
    };
    for (const auto& [fone, esperado] : casos) {
        EXPECT_EQ(FormatarFoneDAMDFe(fone), esperado) << fone;
    }
}

TEST(FormatosDAMDFe, DocumentosNumerosEDatas) {
    // The CEP is padded to eight digits before the dash, so 1001000 gives "01001-000".
    EXPECT_EQ(FormatarCEP(1001000), "01001-000");
    EXPECT_EQ(FormatarCEP(0), "00000-000");
    EXPECT_EQ(FormatarCNPJouCPF("11222333000181"), "11.222.333/0001-81");
    // A 14-character CNPJ keeps its letters. A short document is zero-padded to 11 digits and
    // shown as a CPF.
    EXPECT_EQ(FormatarCNPJouCPF("12.ABC.345/01DE-35"), "12.ABC.345/01DE-35");
    EXPECT_EQ(FormatarCNPJouCPF("52998224725"), "529.982.247-25");
    EXPECT_EQ(FormatarCNPJouCPF("1234"), "000.000.012-34");
    // Plates are trimmed, uppercased and split after three characters; two characters come back as
    // they are.
    EXPECT_EQ(FormatarPlaca(" abc1d23 "), "ABC-1D23");
    EXPECT_EQ(FormatarPlaca("ab"), "AB");
    EXPECT_EQ(FormatarSerie(1), "001");
    EXPECT_EQ(FormatarNumeroMilhar(1234), "000.001.234");
    EXPECT_EQ(FormatarNumeroMilhar(999999999), "999.999.999");
    EXPECT_EQ(FormatarPeso(*mdfe::Decimal::parse("1234567.5")), "1.234.567,5000");
    // Weight shows four places, rounded half away from zero, so 0.00005 gives "0,0001".
    EXPECT_EQ(FormatarPeso(*mdfe::Decimal::parse("0.00005")), "0,0001");
    EXPECT_EQ(FormatarDataHoraCurta(DateTime{}), "");
    // "<br>" in any case and ';' each become a line break.
    EXPECT_EQ(QuebrarObservacao("a<br>b<BR>c;d<Br>"), "a\nb\nc\nd\n");
}

TEST(DadosDAMDFe, CabecalhoTotaisEChave) {
    engine::TMotorMDFeDAMDFeClass conf;
    conf.Site = "www.exemplo.com.br";
    conf.Email = "contato@exemplo.com.br";
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    // With neighbourhood, complement and number "0" left out, the first address line is just the
    // street.
    m.emit.enderEmit.xBairro = "";
    m.emit.enderEmit.nro = "0";
    m.emit.enderEmit.xCpl = "";
    // A CPF in CNPJCPF is formatted as a CPF, still under the "CNPJ:" label.
    m.emit.CNPJCPF = "52998224725";
    m.tot.qMDFe = 2;
    const auto d = MontarDadosDAMDFe(m, conf, kAgora);
    EXPECT_EQ(d.endereco, (std::vector<std::string>{
                              "RUA DAS FLORES", "SAO PAULO - SP   CEP: 01001-000",
                              "CNPJ: 529.982.247-25   IE: 123.456.789.012", "TEL.: (11)3333-4444",
                              "www.exemplo.com.br  contato@exemplo.com.br"}));
    EXPECT_EQ(d.serie, "001");
    EXPECT_EQ(d.numero, "000.001.234");
    EXPECT_EQ(d.rotuloQtdeNFe, "QTDE MDF-e");
    EXPECT_EQ(d.qtdeNFe, "2");
    // The key is the Id without its four-character prefix.
    EXPECT_EQ(d.chave, m.infMDFe.Id.substr(4));
    EXPECT_EQ(d.chaveFormatada, mdfe::FormatAccessKey(d.chave));
    EXPECT_EQ(d.impressao, "DATA E HORA DA IMPRESSÃO: 01/06/2024 08:05");
    EXPECT_EQ(d.sistema, "Desenvolvido por Varmet");
    // The credit line comes from conf.Sistema, so clearing it leaves the field empty.
    conf.Sistema.clear();
    EXPECT_EQ(MontarDadosDAMDFe(m, conf, kAgora).sistema, "");
}

// Fields: manifest status, production or homologation, the operator's cancelled and closed flags,
// contingency emission, whether the manifest carries a protocol, the configured protocol text, and
// the expected protocol line and two messages.
TEST(DadosDAMDFe, ProtocoloEMensagens) {
    struct Caso {
        const char* nome;
        int cStat;
        bool homologacao, cancelada, encerrado, contingencia, comProtocolo;
        const char* protocoloConf;
        const char* protocolo;
        const char* mensagem1;
        const char* mensagem2;
    };
    // Rules shown by the cases. A set configured protocol replaces the manifest's. 101 reads as
    // cancelled even when closed, and 110 as denied even when flagged cancelled. 150 counts as
    // authorised. An unsent manifest shows "NÃO ENVIADO" over the homologation stamp and no second
    // message. In contingency, "X" never shows: with a protocol the real one prints, without one
    // the 168-hour notice with the emission time.
    const Caso casos[] = {
        {"não enviado", 0, true, true, false, false, false, "", "   ",
         "MDF-E NÃO ENVIADO PARA SEFAZ", ""},
        {"autorizado", 100, false, false, false, false, true, "",
         "935240000012345   17/05/2024 10:31:02", "", ""},
        {"homologação", 100, true, false, false, false, true, "",
         "935240000012345   17/05/2024 10:31:02", "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", ""},
        {"cancelado pelo operador", 100, false, true, false, false, true,
         "935240000099999   20/05/2024 09:00:00", "935240000099999   20/05/2024 09:00:00", "",
         "MDF-e CANCELADO"},
        {"cancelado pela autoridade", 101, true, false, false, false, true, "",
         "935240000012345   17/05/2024 10:31:02", "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
         "MDF-e CANCELADO"},
        {"encerrado", 100, false, false, true, false, true, "",
         "935240000012345   17/05/2024 10:31:02", "", "MDF-e ENCERRADO"},
        {"encerrado, autorizado fora de prazo", 150, false, false, true, false, true, "",
         "935240000012345   17/05/2024 10:31:02", "", "MDF-e ENCERRADO"},
        {"encerrado sem autorização", 101, false, false, true, false, true, "",
         "935240000012345   17/05/2024 10:31:02", "", "MDF-e CANCELADO"},
        {"denegado", 110, false, true, false, false, true, "",
         "935240000012345   17/05/2024 10:31:02", "", "MDF-e DENEGADO"},
        {"contingência autorizada", 100, false, false, false, true, true, "X",
         "935240000012345   17/05/2024 10:31:02", "", ""},
        {"contingência", 0, false, false, false, true, false, "X",
         "EMISSÃO EM CONTINGÊNCIA. Obrigatória a autorização em 168 horas após esta Emissão "
         "(17/05/2024 10:30)",
         "MDF-E NÃO ENVIADO PARA SEFAZ", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TMDFe m;
        // cStat is overwritten next, so an unsent manifest gets status 0 with an empty protocol
        // block, printed as three spaces.
        ManifestoParaImpressao(m, c.comProtocolo ? Situacao::Autorizado : Situacao::NaoEnviado);
        m.procMDFe.cStat = c.cStat;
        m.Ide.tpAmb = c.homologacao ? mdfe::TpcnTipoAmbiente::taHomologacao
                                    : mdfe::TpcnTipoAmbiente::taProducao;
        m.Ide.tpEmis = c.contingencia ? mdfe::TpcnTipoEmissao::teContingencia
                                      : mdfe::TpcnTipoEmissao::teNormal;
        engine::TMotorMDFeDAMDFeClass conf;
        conf.Cancelada = c.cancelada;
        conf.Encerrado = c.encerrado;
        conf.Protocolo = c.protocoloConf;
        const auto d = MontarDadosDAMDFe(m, conf, kAgora);
        EXPECT_EQ(d.protocolo, c.protocolo);
        // The contingency band appears only for a contingency emission that has no protocol yet.
        EXPECT_EQ(d.contingencia, c.contingencia && !c.comProtocolo);
        EXPECT_EQ(d.mensagem1, c.mensagem1);
        EXPECT_EQ(d.mensagem2, c.mensagem2);
    }
}

TEST(DadosDAMDFe, RodoviarioVeiculosCondutoresValesESeguros) {
    engine::TMotorMDFeDAMDFeClass conf;
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    // An empty RNTRC on the tractor is left out, so the list holds the ANTT one, then the
    // trailer's.
    m.rodo.veicTracao.prop.RNTRC = "";
    // GetItem(0) relies on the example manifest having at least one trailer.
    m.rodo.veicReboque.GetItem(0).prop.RNTRC = "99887766";
    m.rodo.infANTT.RNTRC = "12345678";
    m.rodo.RNTRC = "00000001";
    auto d = MontarDadosDAMDFe(m, conf, kAgora);
    EXPECT_EQ(d.placas, (std::vector<std::string>{"ABC-1D23 - SP", "DEF-4G56 - SP"}));
    EXPECT_EQ(d.rntrcs, (std::vector<std::string>{"12345678", "99887766"}));
    EXPECT_EQ(d.condutores.front(),
              (std::pair<std::string, std::string>{"529.982.247-25", "MOTORISTA UM"}));
    EXPECT_EQ(d.responsavelSeguro, "Responsável pelo Seguro - TOMADOR SERVICO");
    // One row per voucher. The first column is the payer's document, formatted.
    ASSERT_EQ(d.valesPedagio.size(), m.rodo.infANTT.valePed.disp.Count());
    EXPECT_EQ(d.valesPedagio[0][0],
              FormatarCNPJouCPF(m.rodo.infANTT.valePed.disp.GetItem(0).CNPJPg));

    // Layout 1.00: the manifest's own RNTRC and toll vouchers.
    m.infMDFe.versao = 1.0;
    auto& vale = m.rodo.valePed.disp.New();
    vale.CNPJForn = "11222333000181";
    vale.CNPJPg = "52998224725";
    vale.nCompra = "V1";
    // With no insurance the label stays, followed by an empty name.
    m.seg.Clear();
    d = MontarDadosDAMDFe(m, conf, kAgora);
    EXPECT_EQ(d.rntrcs, (std::vector<std::string>{"00000001", "99887766"}));
    EXPECT_EQ(d.valesPedagio, (std::vector<std::array<std::string, 3>>{
                                  {"529.982.247-25", "11.222.333/0001-81", "V1"}}));
    EXPECT_EQ(d.responsavelSeguro, "Responsável pelo Seguro - ");
}

TEST(DadosDAMDFe, DocumentosAlternamEntreAsColunasPorMunicipio) {
    engine::TMotorMDFeDAMDFeClass conf;
    TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    // Cleared so the report holds only the municipality built here.
    m.infDoc.infMunDescarga.Clear();
    auto& mun = m.infDoc.infMunDescarga.New();
    mun.xMunDescarga = "CAMPINAS";
    // Added out of print order: the list goes CT-e, CT, NF-e, NF, MDF-e.
    mun.infMDFeTransp.New().chMDFe = ChaveExemplo("58", 7);
    auto& nf = mun.infNF.New();
    nf.CNPJ = "11222333000181";
    nf.nNF = 55;
    nf.serie = 2;
    mun.infNFe.New().chNFe = ChaveExemplo("55", 5);
    mun.infNFe.New().chNFe = ChaveExemplo("55", 6);
    auto& ct = mun.infCT.New();
    ct.nCT = "321";
    ct.serie = 3;
    mun.infCTe.New().chCTe = ChaveExemplo("57", 1);
    mun.infCTe.New().chCTe = ChaveExemplo("57", 2);

    auto d = MontarDadosDAMDFe(m, conf, kAgora);
    ASSERT_EQ(d.municipios.size(), 1u);
    // The title keeps a trailing space after the name.
    EXPECT_EQ(d.municipios[0].titulo, "Município de Descarregamento: CAMPINAS ");
    // Each line pads its kind to 14 columns, then shows the formatted key. Paper documents show
    // the issuer's CNPJ, then series-number.
    const std::vector<std::string> esperados{
        "CT-e          " + mdfe::FormatAccessKey(ChaveExemplo("57", 1)),
        "CT-e          " + mdfe::FormatAccessKey(ChaveExemplo("57", 2)),
        "CT            11.222.333/0001-81 - 3-321",
        "NF-e          " + mdfe::FormatAccessKey(ChaveExemplo("55", 5)),
        "NF-e          " + mdfe::FormatAccessKey(ChaveExemplo("55", 6)),
        "NF            11.222.333/0001-81 - 2-55",
        "MDF-e         " + mdfe::FormatAccessKey(ChaveExemplo("58", 7)),
    };
    EXPECT_EQ(d.municipios[0].documentos, esperados);

    // ImprimeDadosExtras holds deRelacaoDFe by default. Without it no document list is built at
    // all.
    conf.ImprimeDadosExtras.erase(engine::TDadoExtraMDFe::deRelacaoDFe);
    d = MontarDadosDAMDFe(m, conf, kAgora);
    EXPECT_FALSE(d.relacaoDocumentos);
    EXPECT_TRUE(d.municipios.empty());
}

} // namespace
