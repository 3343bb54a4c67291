/*
 * Tests the MDF-e event writer and reader. Each event kind built by EventoExemplo must pass the
 * event and detail schemas and give the same XML again after being read back. Further tests cover
 * the request's Id, author and date, the alerts for bad fields, and the authority's answers read
 * alone and inside a procEventoMDFe envelope. They also cover file names, descriptions and the lot
 * number. The Eventos fixture sets the time zone detection mode before each test and restores the
 * previous configuration after it.
 */
#include "ManifestosExemplo.h"
#include "ValidacaoXsd.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/EventoMDFe.h"
#include "mdfe/TimeZoneConf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varmet::mdfe;
using namespace varmet::testing;
using enum TpcnTpEvento;

namespace {

class Eventos : public ::testing::Test {
protected:
    // TimeZoneConf() returns a shared configuration, so it is copied before the change. The
    // generated dates, compared here with their offset, then do not depend on earlier tests.
    void SetUp() override {
        salvo_ = TimeZoneConf();
        TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    }
    // Restores the saved copy so later tests see the configuration they had before.
    void TearDown() override { TimeZoneConf() = salvo_; }

private:
    TTimeZoneConf salvo_;
};

// Built once when the test program starts and shared by every test here.
const std::string kChave = ChaveEventoExemplo();

TInfEventoCollectionItem& evento(TEventoMDFe& e, TpcnTpEvento tipo) { return EventoExemplo(e, tipo); }

// Clears the alert list first so the alert shown on failure belongs to this generation. The XML is
// returned even when generation fails.
std::string gerar(TEventoMDFe& e) {
    e.Gerador.ListaDeAlertas.clear();
    EXPECT_TRUE(e.GerarXML()) << (e.Gerador.ListaDeAlertas.empty() ? "" : e.Gerador.ListaDeAlertas[0]);
    return e.Gerador.ArquivoFormatoXML;
}

bool contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

} // namespace

// Generating again from what was read must give identical text, so every field the writer emits
// must also be read.
TEST_F(Eventos, EachKindIsValidAndReadsBackToTheSameText) {
    for (const auto tipo : {teCancelamento, teEncerramento, teInclusaoCondutor, teInclusaoDFe,
                            tePagamentoOperacao, teConfirmaServMDFe, teAlteracaoPagtoServMDFe}) {
        TEventoMDFe e;
        evento(e, tipo);
        const std::string xml = gerar(e);
        EXPECT_EQ(ErrosEvento(xml), "") << ToCode(tipo) << "\n" << xml;

        TEventoMDFe lido;
        ASSERT_TRUE(lido.LerXMLFromString(xml)) << ToCode(tipo);
        EXPECT_EQ(lido.Evento[0].InfEvento.tpEvento, tipo);
        EXPECT_EQ(lido.Evento[0].InfEvento.versaoEvento, "3.00");
        EXPECT_EQ(lido.Evento[0].InfEvento.infPAA, e.Evento[0].InfEvento.infPAA);
        EXPECT_EQ(gerar(lido), xml) << ToCode(tipo);
    }
}

TEST_F(Eventos, IdentifierAuthorAndDateOfTheRequest) {
    TEventoMDFe e;
    auto& ev = evento(e, teCancelamento).InfEvento;
    std::string xml = gerar(e);
    // 2 + 6 + 44 + 2 = 54 characters: "ID", the event code, the key and the two-digit sequence.
    EXPECT_EQ(ev.Id, "ID110111" + kChave + "01");
    EXPECT_EQ(ev.Id.size(), 54u);
    EXPECT_TRUE(contem(xml, "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                            "versao=\"3.00\"><infEvento Id=\"" + ev.Id + "\"><cOrgao>35</cOrgao>"
                            "<tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chMDFe>" + kChave +
                            "</chMDFe><dhEvento>2024-05-18T09:15:00-03:00</dhEvento>"
                            "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                            "<detEvento versaoEvento=\"3.00\"><evCancMDFe>"
                            "<descEvento>Cancelamento</descEvento><nProt>935240000000001</nProt>"
                            "<xJust>Carga nao embarcada por avaria</xJust></evCancMDFe>"));

    // Sequence 12, a key with separators, authority 33 instead of the key's.
    ev.nSeqEvento = 12;
    ev.chMDFe = FormatAccessKey(kChave);
    ev.setCOrgao(33);
    // Version 1.00 writes dhEvento without the offset, as asserted below.
    e.Versao = "1.00";
    e.GerarXML(); // chMDFe itself is written as given, so it raises its length alert
    xml = e.Gerador.ArquivoFormatoXML;
    // The Id still carries the bare 44 digits and the sequence as "12", although chMDFe holds the
    // formatted key.
    EXPECT_EQ(ev.Id, "ID110111" + kChave + "12");
    EXPECT_TRUE(contem(xml, "<cOrgao>33</cOrgao>"));
    EXPECT_TRUE(contem(xml, "<dhEvento>2024-05-18T09:15:00</dhEvento>"));

    // An issuer identified by CPF (key series 920) is written as CPF.
    TEventoMDFe c;
    auto& cpf = evento(c, teEncerramento).InfEvento;
    cpf.chMDFe = BuildAccessKey(35, "52998224725", "58", 920, 1, 1, 12345678,
                                DateTime::fromParts(2024, 5, 1));
    // Given with 14 digits and leading zeros, the author goes out as an 11-digit CPF because the
    // key's series is 920.
    cpf.CNPJCPF = "00052998224725";
    EXPECT_TRUE(contem(gerar(c), "<tpAmb>2</tpAmb><CPF>52998224725</CPF><chMDFe>"));
}

TEST_F(Eventos, AlertsOfTheRequest) {
    struct Caso {
        const char* nome;
        void (*mudar)(TInfEvento&);
        std::vector<std::string> alertas;
    };
    const std::vector<Caso> casos = {
        {"justificativa curta", [](TInfEvento& ev) { ev.detEvento.xJust = "Quatorze chars"; },
         {"xJust:Tamanho menor que o mínimo permitido [Quatorze chars]"}},
        // Blanks collapse in the text that goes out, so it is too short as sent.
        {"curta depois de filtrar",
         [](TInfEvento& ev) { ev.detEvento.xJust = "Sem      espaco"; },
         {"xJust:Tamanho menor que o mínimo permitido [Sem espaco]"}},
        {"justificativa longa",
         [](TInfEvento& ev) { ev.detEvento.xJust = std::string(256, 'j'); },
         {"xJust:Tamanho maior que o máximo permitido [" + std::string(256, 'j') + "]"}},
        {"chave inválida", [](TInfEvento& ev) { ev.chMDFe.back() ^= 1; },
         {"chMDFe:Chave de MDFe inválida"}},
        {"chave curta", [](TInfEvento& ev) { ev.chMDFe.resize(40); },
         {"ID:ID de Evento inválido",
          "chMDFe:Tamanho menor que o mínimo permitido [" + kChave.substr(0, 40) + "]",
          "chMDFe:Chave de MDFe inválida"}},
        {"CNPJ do autor", [](TInfEvento& ev) { ev.CNPJCPF = "11222333000182"; },
         {"CNPJ:Conteúdo inválido"}},
    };
    for (const auto& c : casos) {
        TEventoMDFe e;
        // With only tag and message in the format, the expected texts do not depend on the default
        // alert format.
        e.Gerador.Opcoes.FormatoAlerta = "%TAG%:%MSG%";
        c.mudar(evento(e, teCancelamento).InfEvento);
        EXPECT_FALSE(e.GerarXML()) << c.nome;
        EXPECT_EQ(e.Gerador.ListaDeAlertas, c.alertas) << c.nome;
    }
}

TEST_F(Eventos, AnswersOfTheAuthorityAndTheEventProcess) {
    const std::string retorno135 =
        "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
        "<infEvento Id=\"ID935240000000123\"><tpAmb>2</tpAmb><verAplic>RS20240501</verAplic>"
        "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a MDF-e"
        "</xMotivo><chMDFe>" + kChave + "</chMDFe><tpEvento>110111</tpEvento>"
        "<xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento>"
        "<dhRegEvento>2024-05-18T09:15:30-03:00</dhRegEvento><nProt>935240000000123</nProt>"
        "</infEvento></retEventoMDFe>";
    TRetEventoMDFe ret;
    ret.Leitor.setArquivo(retorno135);
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.versao, "3.00");
    EXPECT_EQ(ret.cStat, 135);
    EXPECT_EQ(ret.xMotivo, "Evento registrado e vinculado a MDF-e");
    ASSERT_EQ(ret.retEvento.Count(), 1);
    const auto& r = ret.retEvento[0];
    EXPECT_EQ(r.Id, "ID935240000000123");
    EXPECT_EQ(r.tpEvento, teCancelamento);
    EXPECT_EQ(r.nProt, "935240000000123");
    // The time is compared as 09:15:30 built from parts, with no offset.
    EXPECT_EQ(r.dhRegEvento, DateTime::fromParts(2024, 5, 18, 9, 15, 30));
    // The raw infEvento text of the answer is kept alongside the parsed fields.
    EXPECT_EQ(r.XML.substr(0, 10), "<infEvento");

    // A rejection without namespace, Id, key or protocol still reads: nProt stays empty and
    // tpEvento falls to teNaoMapeado.
    const std::string retorno631 =
        "<retEventoMDFe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SVRS</verAplic>"
        "<cOrgao>35</cOrgao><cStat>631</cStat><xMotivo>Rejeição: Duplicidade de evento"
        "</xMotivo></infEvento></retEventoMDFe>";
    TRetEventoMDFe rej;
    rej.Leitor.setArquivo(retorno631);
    ASSERT_TRUE(rej.LerXml());
    EXPECT_EQ(rej.cStat, 631);
    EXPECT_EQ(rej.xMotivo, "Rejeição: Duplicidade de evento");
    EXPECT_TRUE(rej.retEvento[0].nProt.empty());
    EXPECT_EQ(rej.retEvento[0].tpEvento, teNaoMapeado);

    // procEventoMDFe: the signed request and the answer, read into one event item.
    TEventoMDFe e;
    evento(e, teCancelamento);
    // The envelope is assembled by hand from the generated request and the answer above.
    const std::string proc = "<procEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                             "versao=\"3.00\">" + gerar(e) + retorno135 + "</procEventoMDFe>";
    EXPECT_EQ(ErrosEvento(proc), "");
    TEventoMDFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(proc));
    const auto& item = lido.Evento[0];
    EXPECT_EQ(item.InfEvento.detEvento.xJust, "Carga nao embarcada por avaria");
    // The digest is read back from the request's signature.
    EXPECT_EQ(item.signature.DigestValue, "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.nProt, "935240000000123");

    TRetEventoMDFe nada;
    nada.Leitor.setArquivo("<outro/>");
    // A root other than retEventoMDFe makes the reading fail.
    EXPECT_FALSE(nada.LerXml());
    TRetEventoMDFe data;
    data.Leitor.setArquivo("<retEventoMDFe versao=\"3.00\"><infEvento><cStat>135</cStat>"
                           "<dhRegEvento>2024-99-18T09:15:30</dhRegEvento></infEvento>"
                           "</retEventoMDFe>");
    EXPECT_FALSE(data.LerXml());
    // Month 99 stops the reading, and the message names the tag in upper case with the raw text.
    EXPECT_EQ(data.Erro, "Tag <DHREGEVENTO> com data/hora inválida. 2024-99-18T09:15:30");

    // A code outside its table stops the reading and says which.
    std::string desconhecido = proc;
    // 16 is the length of "<tpAmb>2</tpAmb>"; the first match is in the request part of the
    // envelope.
    desconhecido.replace(desconhecido.find("<tpAmb>2</tpAmb>"), 16, "<tpAmb>7</tpAmb>");
    TEventoMDFe codigo;
    EXPECT_FALSE(codigo.LerXMLFromString(desconhecido));
    EXPECT_EQ(codigo.Erro, "Tag <tpAmb> com código desconhecido: \"7\"");
}

TEST_F(Eventos, FileNamesDescriptionsAndLot) {
    TEventoMDFe e;
    evento(e, teCancelamento);
    // Each of these kinds has its own file suffix. A kind without one throws EventoException with
    // the message checked below.
    EXPECT_EQ(e.ObterNomeArquivo(teCancelamento), kChave + "-can-eve.xml");
    EXPECT_EQ(e.ObterNomeArquivo(teEncerramento), kChave + "-ped-eve.xml");
    EXPECT_EQ(e.ObterNomeArquivo(teInclusaoDFe), kChave + "-inc-eve.xml");
    try {
        e.ObterNomeArquivo(tePagamentoOperacao);
        ADD_FAILURE();
    } catch (const EventoException& ex) {
        EXPECT_STREQ(ex.what(), "Obter nome do arquivo de Evento não Implementado!");
    }
    EXPECT_EQ(DescEventoDe(teInclusaoCondutor), "Inclusao Condutor");
    EXPECT_EQ(DescEventoDe(teMDFeCancelado2), "MDF-e Cancelado");
    // teAutorizadoAjuste has no short description; DescricaoTipoEvento gives "Não Definido" for it
    // instead.
    EXPECT_EQ(DescEventoDe(teAutorizadoAjuste), "");
    EXPECT_EQ(DescricaoTipoEvento(teCancelamento), "CANCELAMENTO DO MDF-e");
    EXPECT_EQ(DescricaoTipoEvento(teCCe), "CARTA DE CORREÇÃO ELETRÔNICA");
    EXPECT_EQ(DescricaoTipoEvento(teAutorizadoAjuste), "Não Definido");
    e.idLote = 2405181030; // "yymmddhhmm" passes 32 bits
    // 2405181030 is above INT32_MAX, so this check fails if idLote cannot hold the value.
    EXPECT_GT(e.idLote, 2147483647);
}
