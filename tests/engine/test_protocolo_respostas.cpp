// Answers of the authority, written by hand from the layout, read field by field.

#include "engine/ConsMDFeNaoEnc.h"
#include "engine/ConsReciDFe.h"
#include "engine/ConsSitMDFe.h"
#include "engine/ConsStatServ.h"
#include "engine/EnviMDFe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace varmet::engine;
using varmet::mdfe::DateTime;
using varmet::mdfe::TpcnTipoAmbiente;
using ::testing::HasSubstr;

namespace {

// The namespace attribute of every answer root built below.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"";
const std::string kChave1 = "43240323259427000104580010000001231000001234";
const std::string kChave2 = "43240323259427000104580010000001241000001240";

// Builds a protMDFe answer for one key. The Id is "MDFe" followed by nProt, an empty nProt leaves
// out both nProt and digVal, and extra goes after infProt, where the tests put infFisco. xMotivo
// is "Motivo " plus cStat, so 611 gives "Motivo 611".
std::string protocolo(const std::string& chave, int cStat, const std::string& nProt,
                      const std::string& extra = "") {
    return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe" + nProt + "\"><tpAmb>2</tpAmb>"
           "<verAplic>RS20240301</verAplic><chMDFe>" + chave + "</chMDFe>"
           "<dhRecbto>2024-03-15T10:21:05-03:00</dhRecbto>" +
           (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt><digVal>mJc7R3PxrrD5JvTbTLYQ8ooLGYo=</digVal>") +
           "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Motivo " +
           std::to_string(cStat) + "</xMotivo></infProt>" + extra + "</protMDFe>";
}

// Builds a procEventoMDFe that pairs the request, whose Id joins "ID", tpEvento, kChave1 and "01",
// with the authority's answer, which is always cStat 135 with the given nProt.
std::string evento(const std::string& tpEvento, const std::string& nProt) {
    return "<procEventoMDFe versao=\"3.00\" " + kNs + "><eventoMDFe versao=\"3.00\">"
           "<infEvento Id=\"ID" + tpEvento + kChave1 + "01\"><tpEvento>" + tpEvento +
           "</tpEvento></infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\"><infEvento>"
           "<cStat>135</cStat><tpEvento>" + tpEvento + "</tpEvento><nProt>" + nProt +
           "</nProt></infEvento></retEventoMDFe></procEventoMDFe>";
}

// Builds the batch receipt answer; raiz lands after cUF and before the protocols, which is where
// the answer's own cMsg and xMsg are placed.
std::string reciboLote(int cStat, const std::string& protocolos, const std::string& raiz = "") {
    return "<retConsReciMDFe " + kNs + " versao=\"3.00\"><tpAmb>2</tpAmb>"
           "<verAplic>RS20240301</verAplic><nRec>431000012345678</nRec><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Lote</xMotivo><cUF>43</cUF>" + raiz +
           protocolos + "</retConsReciMDFe>";
}

// Builds a situation answer whose xMotivo is "Situação " plus cStat, with corpo placed after cUF.
std::string situacao(int cStat, const std::string& corpo) {
    return "<retConsSitMDFe " + kNs + " versao=\"3.00\"><tpAmb>2</tpAmb>"
           "<verAplic>RS20240301</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>Situação " + std::to_string(cStat) + "</xMotivo><cUF>43</cUF>" +
           corpo + "</retConsSitMDFe>";
}

} // namespace

TEST(Respostas, StatusDoServico107) {
    TRetConsStatServ r;
    // The &amp; in xObs must arrive decoded, as checked at the end.
    ASSERT_TRUE(r.LerXml("<retConsStatServMDFe " + kNs + " versao=\"3.00\"><tpAmb>2</tpAmb>"
                         "<verAplic>RS20240301</verAplic><cStat>107</cStat>"
                         "<xMotivo>Serviço em Operação</xMotivo><cUF>43</cUF>"
                         "<dhRecbto>2024-03-15T10:20:30-03:00</dhRecbto><tMed>2</tMed>"
                         "<dhRetorno>2024-03-15T11:00:00-03:00</dhRetorno>"
                         "<xObs>Sem &amp; observações</xObs></retConsStatServMDFe>"));
    EXPECT_EQ(r.versao, "3.00");
    EXPECT_EQ(r.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.verAplic, "RS20240301");
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.xMotivo, "Serviço em Operação");
    EXPECT_EQ(r.cUF, 43);
    // The expected value holds the clock time as written; the -03:00 offset does not shift it.
    EXPECT_EQ(r.dhRecbto, DateTime::fromParts(2024, 3, 15, 10, 20, 30));
    EXPECT_EQ(r.tMed, 2);
    EXPECT_EQ(r.dhRetorno, DateTime::fromParts(2024, 3, 15, 11, 0, 0));
    EXPECT_EQ(r.xObs, "Sem & observações");

    TRetConsStatServ outro;
    // A root of another document fails even with a cStat inside, and cStat stays 0, so nothing is
    // read from it; empty text also fails.
    EXPECT_FALSE(outro.LerXml("<retConsStatServCTe><cStat>107</cStat></retConsStatServCTe>"));
    EXPECT_EQ(outro.cStat, 0);
    EXPECT_FALSE(outro.LerXml(""));
}

TEST(Respostas, LoteRecebido103) {
    TretEnvMDFe r;
    ASSERT_TRUE(r.LerXml("<retEnviMDFe " + kNs + " versao=\"3.00\"><tpAmb>1</tpAmb><cUF>35</cUF>"
                         "<verAplic>SP_MDFe_1</verAplic><cStat>103</cStat>"
                         "<xMotivo>Lote recebido com sucesso</xMotivo><infRec>"
                         "<nRec>351000012345678</nRec><dhRecbto>2024-03-15T10:21:00-03:00</dhRecbto>"
                         "<tMed>1</tMed></infRec></retEnviMDFe>"));
    EXPECT_EQ(r.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.cStat, 103);
    EXPECT_EQ(r.xMotivo, "Lote recebido com sucesso");
    EXPECT_EQ(r.infRec.nRec, "351000012345678");
    // fromParts without seconds matches 10:21:00.
    EXPECT_EQ(r.infRec.dhRecbto, DateTime::fromParts(2024, 3, 15, 10, 21));
    EXPECT_EQ(r.infRec.tMed, 1);
}

TEST(Respostas, LoteProcessado104ComUmAutorizadoEUmRejeitado) {
    TRetConsReciDFe r;
    const std::string autorizado = protocolo(kChave1, 100, "943240000012345");
    const std::string rejeitado =
        protocolo(kChave2, 611, "", "<infFisco><cMsg>222</cMsg><xMsg>Aviso &amp; nota</xMsg></infFisco>");
    ASSERT_TRUE(r.LerXml(reciboLote(104, autorizado + rejeitado)));
    EXPECT_EQ(r.nRec, "431000012345678");
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.cUF, 43);
    // cMsg/xMsg of the answer itself are absent: not taken from a protocol inside it.
    EXPECT_EQ(r.cMsg, 0);
    EXPECT_EQ(r.xMsg, "");
    ASSERT_EQ(r.ProtDFe.Count(), 2);

    const auto& a = r.ProtDFe[0];
    // XMLprotDFe keeps the protocol element exactly as it appeared in the answer, including its
    // attributes and digVal.
    EXPECT_EQ(a.XMLprotDFe, autorizado);
    EXPECT_EQ(a.Id, "MDFe943240000012345");
    EXPECT_EQ(a.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(a.verAplic, "RS20240301");
    EXPECT_EQ(a.chDFe, kChave1);
    EXPECT_EQ(a.dhRecbto, DateTime::fromParts(2024, 3, 15, 10, 21, 5));
    EXPECT_EQ(a.nProt, "943240000012345");
    EXPECT_EQ(a.digVal, "mJc7R3PxrrD5JvTbTLYQ8ooLGYo=");
    EXPECT_EQ(a.cStat, 100);
    EXPECT_EQ(a.xMotivo, "Motivo 100");
    EXPECT_EQ(a.cMsg, 0);

    const auto& b = r.ProtDFe[1];
    EXPECT_EQ(b.chDFe, kChave2);
    // This protocol was built with an empty nProt, so neither nProt nor digVal exists and the
    // field stays empty.
    EXPECT_EQ(b.nProt, "");
    EXPECT_EQ(b.cStat, 611);
    // cMsg and xMsg come from the infFisco that follows infProt, with &amp; decoded.
    EXPECT_EQ(b.cMsg, 222);
    EXPECT_EQ(b.xMsg, "Aviso & nota");
}

TEST(Respostas, ProtocolosSoQuandoOLoteFoiProcessado) {
    // Three protocols, the third repeating kChave1 without nProt: all are kept in order, with no
    // merging by key.
    const std::string tres = protocolo(kChave1, 100, "943240000000001") +
                             protocolo(kChave2, 100, "943240000000002") +
                             protocolo(kChave1, 204, "");
    TRetConsReciDFe r;
    ASSERT_TRUE(r.LerXml(reciboLote(104, tres)));
    ASSERT_EQ(r.ProtDFe.Count(), 3);
    EXPECT_EQ(r.ProtDFe[0].nProt, "943240000000001");
    EXPECT_EQ(r.ProtDFe[1].nProt, "943240000000002");
    EXPECT_EQ(r.ProtDFe[2].cStat, 204);

    // Reading again replaces the list; a batch still in process lists nothing.
    ASSERT_TRUE(r.LerXml(reciboLote(105, tres, "<cMsg>5</cMsg><xMsg>Aguarde</xMsg>")));
    EXPECT_EQ(r.cStat, 105);
    EXPECT_EQ(r.ProtDFe.Count(), 0);
    EXPECT_EQ(r.cMsg, 5);
    EXPECT_EQ(r.xMsg, "Aguarde");
}

TEST(Respostas, ConsultaAutorizadoCanceladoEncerrado) {
    struct Caso {
        int cStat;
        std::string eventos;
        int quantos;
    };
    // Each case gives the situation cStat, the events appended after the protocol, and how many
    // procEventoMDFe entries must come back.
    const Caso casos[] = {
        {100, "", 0},
        {101, evento("110111", "943240000000010"), 1},
        {132, evento("110112", "943240000000020") + evento("110114", "943240000000021"), 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        // The same protocol, with infFisco, serves every case, so only the event list differs
        // between them.
        const std::string prot = protocolo(kChave1, 100, "943240000012345",
                                           "<infFisco><cMsg>7</cMsg><xMsg>Nota</xMsg></infFisco>");
        TRetConsSitMDFe r;
        ASSERT_TRUE(r.LerXml(situacao(c.cStat, prot + c.eventos)));
        EXPECT_EQ(r.cStat, c.cStat);
        EXPECT_EQ(r.xMotivo, "Situação " + std::to_string(c.cStat));
        EXPECT_EQ(r.cUF, 43);
        EXPECT_EQ(r.chMDFe, kChave1);
        // XMLprotMDFe holds the protocol text exactly, while protMDFe holds its parsed fields.
        EXPECT_EQ(r.XMLprotMDFe, prot);
        EXPECT_EQ(r.protMDFe.nProt, "943240000012345");
        EXPECT_EQ(r.protMDFe.cStat, 100);
        EXPECT_EQ(r.protMDFe.digVal, "mJc7R3PxrrD5JvTbTLYQ8ooLGYo=");
        EXPECT_EQ(r.protMDFe.dhRecbto, DateTime::fromParts(2024, 3, 15, 10, 21, 5));
        EXPECT_EQ(r.protMDFe.tpAmb, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(r.protMDFe.cMsg, 7);
        EXPECT_EQ(r.protMDFe.xMsg, "Nota");
        ASSERT_EQ(r.procEventoMDFe.Count(), c.quantos);
        if (c.quantos > 0) {
            // The first event's XML is the whole procEventoMDFe element, start and end tags
            // included.
            EXPECT_THAT(r.procEventoMDFe[0].XML, ::testing::StartsWith("<procEventoMDFe "));
            EXPECT_THAT(r.procEventoMDFe[0].XML, ::testing::EndsWith("</procEventoMDFe>"));
        }
        // Each event is read: the request's kind and the authority's answer to it.
        for (int i = 0; i < c.quantos; ++i) {
            const auto& ev = r.procEventoMDFe[i].RetEventoMDFe;
            // Expected codes follow the case table: for cStat 132, i = 0 expects 110112 and i = 1
            // expects 110114; for 101 there is only 110111.
            const std::string codigo = c.cStat == 101 ? "110111" : (i == 0 ? "110112" : "110114");
            // tpEvento is read into an enum, and ToCode turns it back into its text for the
            // comparison.
            EXPECT_EQ(varmet::mdfe::ToCode(ev.InfEvento.tpEvento), codigo);
            ASSERT_EQ(ev.retEvento.Count(), 1);
            EXPECT_EQ(ev.retEvento[0].cStat, 135);
            EXPECT_EQ(ev.retEvento[0].nProt,
                      c.cStat == 101 ? "943240000000010" : (i == 0 ? "943240000000020" : "943240000000021"));
        }
    }
}

TEST(Respostas, ConsultaNaoEncontrado217) {
    TRetConsSitMDFe r;
    // An earlier answer read by the same object leaves nothing behind.
    ASSERT_TRUE(r.LerXml(situacao(101, protocolo(kChave1, 100, "943240000012345") +
                                           evento("110111", "943240000000010"))));
    // The first answer filled one event, so the empty answer below must clear it.
    ASSERT_EQ(r.procEventoMDFe.Count(), 1);
    ASSERT_TRUE(r.LerXml(situacao(217, "")));
    EXPECT_EQ(r.cStat, 217);
    EXPECT_EQ(r.XMLprotMDFe, "");
    // protMDFe must equal a default-constructed TProcMDFe, so every parsed field is reset, not
    // just nProt.
    EXPECT_EQ(r.protMDFe, varmet::mdfe::TProcMDFe());
    EXPECT_EQ(r.chMDFe, "");
    EXPECT_EQ(r.procEventoMDFe.Count(), 0);
}

TEST(Respostas, NaoEncerrados) {
    TRetConsMDFeNaoEnc r;
    ASSERT_TRUE(r.LerXml("<retConsMDFeNaoEnc " + kNs + " versao=\"3.00\"><tpAmb>2</tpAmb>"
                         "<verAplic>RS1</verAplic><cStat>111</cStat>"
                         "<xMotivo>Consulta com MDF-e não encerrado</xMotivo><cUF>43</cUF>"
                         "<infMDFe><chMDFe>" + kChave1 + "</chMDFe><nProt>943240000000001</nProt>"
                         "</infMDFe><infMDFe><chMDFe>" + kChave2 + "</chMDFe>"
                         "<nProt>943240000000002</nProt></infMDFe></retConsMDFeNaoEnc>"));
    EXPECT_EQ(r.cStat, 111);
    EXPECT_EQ(r.xMotivo, "Consulta com MDF-e não encerrado");
    // Each infMDFe block becomes one entry, in document order.
    ASSERT_EQ(r.InfMDFe.Count(), 2);
    EXPECT_EQ(r.InfMDFe[0].chMDFe, kChave1);
    EXPECT_EQ(r.InfMDFe[1].nProt, "943240000000002");
}

TEST(Respostas, FalhaNaLeituraGuardaOQueFoiLido) {
    TRetConsStatServ r;
    // The bad date fails the read after cStat has been taken, and that value stays.
    EXPECT_FALSE(r.LerXml("<retConsStatServMDFe versao=\"3.00\"><cStat>107</cStat>"
                          "<dhRecbto>2024-xx-15T10:20:30</dhRecbto></retConsStatServMDFe>"));
    EXPECT_EQ(r.cStat, 107);
    // Truncated and garbled answers never read past the text.
    for (const char* lixo : {"<retConsReciMDFe", "<retConsReciMDFe><cStat>104</cStat><protMDFe",
                             "</retConsReciMDFe><retConsReciMDFe>", "\xff\xfe<"}) {
        TRetConsReciDFe recibo;
        // The result is ignored; only the protocol count matters, and it must be 0 for every
        // input, including bytes that are not text.
        recibo.LerXml(lixo);
        EXPECT_EQ(recibo.ProtDFe.Count(), 0) << lixo;
    }
}
