// What the event report shows, read from the computed texts before painting.

#include "mdfe/ChaveAcesso.h"
#include "report/DadosEventoMDFe.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "tests/report/DAMDFeTeste.h"

#include <gtest/gtest.h>

namespace {

using namespace varmet;
using namespace varmet::report;
using namespace varmet::testing;
using mdfe::DateTime;
using mdfe::TpcnTpEvento;

// A fixed print time makes the printed date repeatable. The event report shows the date only.
const DateTime kAgora = DateTime::fromParts(2024, 6, 1, 8, 5, 59);

// Expected texts for one event kind: three title lines and the description lines in order.
struct Caso {
    TpcnTpEvento tipo;
    const char* titulo1;
    const char* titulo2;
    const char* titulo3;
    std::vector<std::string> descricao;
};

TEST(DadosEvento, TitulosEDescricaoPorTipo) {
    const Caso casos[] = {
        {TpcnTpEvento::teCancelamento,
         "CANCELAMENTO",
         "Não possui valor fiscal, simples representação do Cancelamento indicado abaixo.",
         "CONSULTE A AUTENTICIDADE DO CANCELAMENTO NO SITE DA SEFAZ AUTORIZADORA.",
         {"Protocolo do MDFe Cancelado: 935240000012345",
          "Motivo do Cancelamento     : ERRO NA DIGITACAO DOS DADOS DO MANIFESTO"}},
        {TpcnTpEvento::teEncerramento,
         "ENCERRAMENTO",
         "Não possui valor fiscal, simples representação do Encerramento indicado abaixo.",
         "CONSULTE A AUTENTICIDADE DO ENCERRAMENTO NO SITE DA SEFAZ AUTORIZADORA.",
         {"Protocolo do MDFe Encerrado: 935240000012345", "Data do Encerramento       : 20/05/2024",
          "Código da UF               : 33", "Código do Município        : 3304557"}},
        {TpcnTpEvento::teInclusaoCondutor,
         "INCLUSÃO DE CONDUTOR",
         "Não possui valor fiscal, simples representação da Inclusão de Condutor indicada "
         "abaixo.",
         "CONSULTE A AUTENTICIDADE DA INCLUSÃO DE CONDUTOR NO SITE DA SEFAZ AUTORIZADORA.",
         {"Dados do Motorista", "CPF : 52998224725", "Nome: MOTORISTA DOIS"}},
        {TpcnTpEvento::tePagamentoOperacao,
         "PAGAMENTO DA OPERAÇÃO DE TRANSPORTE",
         "Não possui valor fiscal, simples representação do Pagamento da Operação de Transporte "
         "indicada abaixo.",
         "CONSULTE A AUTENTICIDADE DO PAGAMENTO DA OPERAÇÃO NO SITE DA SEFAZ AUTORIZADORA.",
         {"Protocolo do MDFe Pago: 935240000012345"}},
        {TpcnTpEvento::teInclusaoDFe,
         "INCLUSÃO DE DF-e",
         "Não possui valor fiscal, simples representação da Inclusão de DF-e indicada abaixo.",
         "CONSULTE A AUTENTICIDADE DA INCLUSÃO DE DF-e NO SITE DA SEFAZ AUTORIZADORA.",
         {"Protocolo do MDFe          : 935240000012345",
          "Município de Carregamento  : 3304557 - Rio de Janeiro",
          "NF-e incluídas             : 2",
          "NF-e " + std::string(43, '3') + "1 - descarregamento em São Paulo e outras"}},
    };
    mdfe::TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    TMotorMDFeDAMDFeRL conf;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo1);
        mdfe::TInfEventoCollectionItem ev;
        EventoParaImpressao(ev, c.tipo, m);
        // Production is set over the homologation environment EventoParaImpressao sets, so no
        // stamp appears.
        ev.InfEvento.tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
        // The manifest goes by pointer; passing nullptr is also accepted, as the next test shows.
        const auto d = MontarDadosEvento(ev, &m, conf, kAgora);
        EXPECT_EQ(d.titulo1, c.titulo1);
        EXPECT_EQ(d.titulo2, c.titulo2);
        EXPECT_EQ(d.titulo3, c.titulo3);
        EXPECT_EQ(d.descricao, c.descricao);
        EXPECT_TRUE(d.mostraDescricao);
        EXPECT_FALSE(d.homologacao);
        EXPECT_EQ(d.ambiente, "PRODUÇÃO");
    }

    // Kinds without a layout of their own: no description band in production, the band with
    // only the stamp in homologation.
    mdfe::TInfEventoCollectionItem outro;
    // This kind has no branch in EventoParaImpressao, so it carries only its description.
    EventoParaImpressao(outro, TpcnTpEvento::teConfirmaServMDFe, m);
    outro.InfEvento.tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    auto d = MontarDadosEvento(outro, &m, conf, kAgora);
    EXPECT_FALSE(d.mostraDescricao);
    EXPECT_TRUE(d.descricao.empty());
    outro.InfEvento.tpAmb = mdfe::TpcnTipoAmbiente::taHomologacao;
    d = MontarDadosEvento(outro, &m, conf, kAgora);
    EXPECT_TRUE(d.mostraDescricao);
    EXPECT_TRUE(d.descricao.empty());
    EXPECT_TRUE(d.homologacao);
    EXPECT_EQ(d.ambiente, "HOMOLOGAÇÃO - SEM VALOR FISCAL");
}

TEST(DadosEvento, ManifestoEmitenteEventoERodape) {
    mdfe::TMDFe m;
    ManifestoParaImpressao(m, Situacao::Autorizado);
    mdfe::TInfEventoCollectionItem ev;
    EventoParaImpressao(ev, TpcnTpEvento::teCancelamento, m);
    // Sequence 2 shows the two forms: nine digits in groups for the title, plain for the sequence
    // field.
    ev.InfEvento.nSeqEvento = 2;
    TMotorMDFeDAMDFeRL conf;
    conf.Usuario = "OPERADOR";
    const auto d = MontarDadosEvento(ev, &m, conf, kAgora);
    // The same key EventoParaImpressao wrote into the event.
    const std::string chave = mdfe::NormalizeAccessKey(m.infMDFe.Id);

    EXPECT_EQ(d.tituloRelatorio, "Evento: 000.000.002");
    ASSERT_TRUE(d.temManifesto);
    EXPECT_EQ(d.manifesto.modelo, "58");
    EXPECT_EQ(d.manifesto.serie, "1") << "a plain number, unlike the DAMDFE's 001";
    EXPECT_EQ(d.manifesto.numero, "000.001.234");
    // The emission date keeps its seconds, unlike the DAMDFE's print time.
    EXPECT_EQ(d.manifesto.dataEmissao, "17/05/2024 10:30:15");
    EXPECT_EQ(d.manifesto.chave, chave);
    EXPECT_EQ(d.manifesto.chaveFormatada, mdfe::FormatAccessKey(chave));

    EXPECT_EQ(d.emitente.nome, "TRANSPORTES EXEMPLO LTDA");
    EXPECT_EQ(d.emitente.cnpj, "11.222.333/0001-81");
    EXPECT_EQ(d.emitente.endereco, "RUA DAS FLORES, 100");
    EXPECT_EQ(d.emitente.bairro, "CENTRO");
    EXPECT_EQ(d.emitente.cep, "01001-000");
    EXPECT_EQ(d.emitente.municipio, "SAO PAULO - SP");
    EXPECT_EQ(d.emitente.fone, "(11)3333-4444");
    EXPECT_EQ(d.emitente.ie, "123.456.789.012");

    EXPECT_EQ(d.orgao, "35") << "the key's state when the event names no authority";
    EXPECT_EQ(d.dataEvento, "18/05/2024 08:59:30");
    EXPECT_EQ(d.codigoEvento, "110111");
    EXPECT_EQ(d.descricaoEvento, "Cancelamento");
    EXPECT_EQ(d.sequencia, "2");
    EXPECT_EQ(d.status, "135 - Evento registrado e vinculado a MDF-e");
    // Protocol and registration time are joined by a single space.
    EXPECT_EQ(d.protocolo, "935240000099999 18/05/2024 09:00:01");
    EXPECT_EQ(d.impressao, "DATA E HORA DA IMPRESSÃO: 01/06/2024");
    // The credit line is followed by conf.Usuario.
    EXPECT_EQ(d.sistema, "Varmet - OPERADOR");

    // Without the manifest the bands that need it are left out.
    const auto semManifesto = MontarDadosEvento(ev, nullptr, conf, kAgora);
    EXPECT_FALSE(semManifesto.temManifesto);
    EXPECT_EQ(semManifesto.emitente.nome, "");
    EXPECT_EQ(semManifesto.status, d.status);
}

} // namespace
