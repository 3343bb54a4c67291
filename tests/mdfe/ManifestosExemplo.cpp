#include "ManifestosExemplo.h"

#include "mdfe/ChaveAcesso.h"

namespace varmet::testing {

using namespace varmet::mdfe;

namespace {

Decimal dec(const char* texto) { return *Decimal::parse(texto); }

void identificacao(TMDFe& m, TTpEmitenteMDFe tpEmit, TModalMDFe modal) {
    m.infMDFe.versao = 3.0;
    auto& ide = m.Ide;
    ide.cUF = 35;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.tpEmit = tpEmit;
    ide.modelo = "58";
    ide.serie = 1;
    ide.nMDF = 1234;
    ide.cMDF = 24681357;
    ide.modal = modal;
    ide.dhEmi = DateTime::fromParts(2024, 5, 17, 10, 30, 15);
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "Varmet 0.1";
    ide.UFIni = "SP";
    ide.UFFim = "RJ";
    auto& c1 = ide.infMunCarrega.New();
    c1.cMunCarrega = 3550308;
    c1.xMunCarrega = "São Paulo";
    auto& c2 = ide.infMunCarrega.New();
    c2.cMunCarrega = 3509502;
    c2.xMunCarrega = "CAMPINAS";

    auto& e = m.emit;
    e.CNPJCPF = "11.222.333/0001-81";
    e.IE = "123.456.789.012";
    e.xNome = "TRANSPORTES EXEMPLO LTDA";
    e.xFant = "EXEMPLO";
    e.enderEmit.xLgr = "RUA DAS FLORES";
    e.enderEmit.nro = "100";
    e.enderEmit.xCpl = "SALA 2";
    e.enderEmit.xBairro = "CENTRO";
    e.enderEmit.cMun = 3550308;
    e.enderEmit.xMun = "SAO PAULO";
    e.enderEmit.CEP = 1001000;
    e.enderEmit.UF = "SP";
    e.enderEmit.fone = "(11) 3333-4444";
    e.enderEmit.email = "contato@exemplo.com.br";
}

void tracao(TMDFe& m) {
    auto& v = m.rodo.veicTracao;
    v.cInt = "V01";
    v.placa = "ABC1D23";
    v.RENAVAM = "12345678901";
    v.tara = 8000;
    v.capKG = 20000;
    v.capM3 = 60;
    auto& c = v.condutor.New();
    c.xNome = "MOTORISTA UM";
    c.CPF = "52998224725";
    v.tpRod = TpcteTipoRodado::trTruck;
    v.tpCar = TpcteTipoCarroceria::tcFechada;
    v.UF = "SP";
}

void unidades(TinfUnidTranspCTeCollection& lista) {
    auto& u = lista.New();
    u.tpUnidTransp = TpcnUnidTransp::utRodoTracao;
    u.idUnidTransp = "ABC1D23";
    u.lacUnidTransp.New().nLacre = "LT001";
    auto& c = u.infUnidCarga.New();
    c.tpUnidCarga = TpcnUnidCarga::ucContainer;
    c.idUnidCarga = "CONT1234567";
    c.lacUnidCarga.New().nLacre = "LC001";
    c.qtdRat = dec("1.5");
    u.qtdRat = dec("2");
}

void perigoso(TPeriCTeCollection& lista) {
    auto& p = lista.New();
    p.nONU = "1203";
    p.xNomeAE = "GASOLINA";
    p.xClaRisco = "3";
    p.grEmb = "II";
    p.qTotProd = "1000 L";
    p.qVolTipo = "10 TAMBORES";
}

void totaisEFechamento(TMDFe& m) {
    m.tot.vCarga = dec("15000.50");
    m.tot.cUnid = TUnidMed::uKG;
    m.tot.qCarga = dec("12000.1234");
    m.lacres.New().nLacre = "LACRE-A";
    m.autXML.New().CNPJCPF = "529.982.247-25";
    m.infAdic.infAdFisco = "INFORMACAO AO FISCO";
    m.infAdic.infCpl = "Carga com seguro & escolta <frágil>";
    m.infRespTec.CNPJ = "11222333000181";
    m.infRespTec.xContato = "SUPORTE VARMET";
    m.infRespTec.email = "suporte@varmet.com.br";
    m.infRespTec.fone = "1133334444";
}

} // namespace

std::string ChaveExemplo(const std::string& modelo, int numero) {
    return BuildAccessKey(35, "11222333000181", modelo, 1, numero, 1, 10000000 + numero,
                          DateTime::fromParts(2024, 5, 10));
}

void AssinaturaExemplo(TMDFe& m) {
    m.signature.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    m.signature.SignatureValue = "c2lnbmF0dXJlIGRlIGV4ZW1wbG8=";
    m.signature.X509Certificate = "Y2VydGlmaWNhZG8gZGUgZXhlbXBsbw==";
}

void ManifestoRodoviarioCTe(TMDFe& m) {
    identificacao(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moRodoviario);
    m.Ide.tpTransp = TTransportadorMDFe::ttETC;
    m.Ide.infPercurso.New().UFPer = "MG";
    m.Ide.dhIniViagem = DateTime::fromParts(2024, 5, 17, 12, 0, 0);

    auto& antt = m.rodo.infANTT;
    antt.RNTRC = "12345678";
    auto& ciot = antt.infCIOT.New();
    ciot.CIOT = "123456789012";
    ciot.CNPJCPF = "11222333000181";
    auto& disp = antt.valePed.disp.New();
    disp.CNPJForn = "11222333000181";
    disp.CNPJPg = "11222333000181";
    disp.nCompra = "123456";
    disp.vValePed = dec("150");
    auto& disp2 = antt.valePed.disp.New();
    disp2.CNPJForn = "11222333000181";
    disp2.CNPJPg = "52998224725";
    disp2.vValePed = dec("25.5");
    auto& contratante = antt.infContratante.New();
    contratante.xNome = "CONTRATANTE SA";
    contratante.CNPJCPF = "52998224725";
    auto& estrangeiro = antt.infContratante.New();
    estrangeiro.xNome = "CONTRATANTE EXTERIOR";
    estrangeiro.idEstrangeiro = "EXT12345";
    auto& pag = antt.infPag.New();
    pag.xNome = "CONTRATANTE SA";
    pag.CNPJCPF = "11222333000181";
    auto& comp1 = pag.Comp.New();
    comp1.tpComp = TComp::tcValePedagio;
    comp1.vComp = dec("150");
    auto& comp2 = pag.Comp.New();
    comp2.tpComp = TComp::tcOutros;
    comp2.vComp = dec("50");
    comp2.xComp = "TAXA DE DESCARGA";
    auto& frete = pag.Comp.New();
    frete.tpComp = TComp::tcFrete;
    frete.vComp = dec("1000");
    pag.vContrato = dec("1200");
    pag.indPag = TIndPag::ipPrazo;
    for (int i = 1; i <= 2; ++i) {
        auto& p = pag.infPrazo.New();
        p.nParcela = i;
        p.dVenc = DateTime::fromParts(2024, 5 + i, 17);
        p.vParcela = dec("100");
    }
    pag.infBanc.codBanco = "001";
    pag.infBanc.codAgencia = "1234";

    tracao(m);
    auto& prop = m.rodo.veicTracao.prop;
    prop.CNPJCPF = "52998224725";
    prop.RNTRC = "87654321";
    prop.xNome = "JOAO PROPRIETARIO";
    prop.IE = "ISENTO";
    prop.UF = "SP";
    prop.tpProp = TpcteProp::tpTACAgregado;
    auto& c2 = m.rodo.veicTracao.condutor.New();
    c2.xNome = "MOTORISTA DOIS";
    c2.CPF = "11144477735";
    auto& r = m.rodo.veicReboque.New();
    r.cInt = "R01";
    r.placa = "DEF4G56";
    r.RENAVAM = "98765432109";
    r.tara = 5000;
    r.capKG = 25000;
    r.capM3 = 70;
    r.prop.CNPJCPF = "11222333000181";
    r.prop.RNTRC = "11223344";
    r.prop.xNome = "LOCADORA DE REBOQUES LTDA";
    r.prop.IE = "110.042.490.114";
    r.prop.UF = "SP";
    r.prop.tpProp = TpcteProp::tpOutros;
    r.tpCar = TpcteTipoCarroceria::tcAberta;
    r.UF = "SP";
    m.rodo.lacRodo.New().nLacre = "LACRE01";

    auto& rio = m.infDoc.infMunDescarga.New();
    rio.cMunDescarga = 3304557;
    rio.xMunDescarga = "RIO DE JANEIRO";
    auto& cte1 = rio.infCTe.New();
    cte1.chCTe = ChaveExemplo("57", 1);
    cte1.indReentrega = "1";
    unidades(cte1.infUnidTransp);
    perigoso(cte1.peri);
    rio.infCTe.New().chCTe = ChaveExemplo("57", 2);
    auto& niteroi = m.infDoc.infMunDescarga.New();
    niteroi.cMunDescarga = 3303302;
    niteroi.xMunDescarga = "NITERÓI";
    niteroi.infCTe.New().chCTe = ChaveExemplo("57", 3);
    // Lists of the other issuer kind are ignored by the writer.
    niteroi.infNFe.New().chNFe = ChaveExemplo("55", 9);

    auto& seg = m.seg.New();
    seg.respSeg = TRspSegMDFe::rsTomadorServico;
    seg.CNPJCPF = "52998224725";
    seg.xSeg = "SEGURADORA EXEMPLO";
    seg.CNPJ = "11222333000181";
    seg.nApol = "APOLICE123";
    seg.aver.New().nAver = "AVERB001";
    seg.aver.New().nAver = "AVERB002";

    auto& p = m.prodPred;
    p.tpCarga = TCarga::tcCargaGeral;
    p.xProd = "PEÇAS AUTOMOTIVAS";
    p.cEAN = "7891234567895";
    p.NCM = "87089990";
    p.infLocalCarrega.CEP = 1001000;
    p.infLocalDescarrega.latitude = dec("-22.906847");
    p.infLocalDescarrega.longitude = dec("-43.172897");

    totaisEFechamento(m);
    m.tot.qCTe = 3;
    AssinaturaExemplo(m);
}

void ManifestoRodoviarioNFe(TMDFe& m) {
    identificacao(m, TTpEmitenteMDFe::teTranspCargaPropria, TModalMDFe::moRodoviario);
    m.emit.IE.clear();
    m.Ide.nMDF = 77;
    tracao(m);
    auto& mun = m.infDoc.infMunDescarga.New();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = "RIO DE JANEIRO";
    for (int i = 1; i <= 3; ++i) {
        auto& nfe = mun.infNFe.New();
        nfe.chNFe = ChaveExemplo("55", i);
        if (i == 1) {
            unidades(nfe.infUnidTransp);
        }
    }
    // Lists of the other issuer kind are ignored by the writer.
    mun.infCTe.New().chCTe = ChaveExemplo("57", 9);
    auto& seg = m.seg.New();
    seg.respSeg = TRspSegMDFe::rsEmitente;
    seg.nApol = "APOLICE-NF";
    m.prodPred.tpCarga = TCarga::tcGranelPressurizada;
    m.prodPred.xProd = "GAS LIQUEFEITO";
    m.prodPred.infLocalCarrega.CEP = 13010000;
    m.prodPred.infLocalDescarrega.CEP = 20010000;
    totaisEFechamento(m);
    m.tot.qNFe = 3;
    m.tot.cUnid = TUnidMed::uTON;
    AssinaturaExemplo(m);
}

void ManifestoAquaviario(TMDFe& m) {
    identificacao(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moAquaviario);
    m.Ide.nMDF = 501;
    m.Ide.UFIni = "SP";
    m.Ide.UFFim = "SP";
    m.Ide.infMunCarrega.Delete(1);
    auto& a = m.aquav;
    a.irin = "PPXX";
    a.tpEmb = "01";
    a.cEmbar = "EMB01";
    a.xEmbar = "NAVIO EXEMPLO";
    a.nViagem = "123";
    a.cPrtEmb = "BRSSZ";
    a.cPrtDest = "BRRIO";
    a.prtTrans = "PORTO DE ITAGUAI";
    a.tpNav = TTipoNavegacao::tnCabotagem;
    auto& tc = a.infTermCarreg.New();
    tc.cTermCarreg = "T001";
    tc.xTermCarreg = "TERMINAL DE SANTOS";
    auto& td = a.infTermDescarreg.New();
    td.cTermDescarreg = "T002";
    td.xTermDescarreg = "TERMINAL DO RIO";
    auto& comb = a.infEmbComb.New();
    comb.cEmbComb = "CB01";
    comb.xBalsa = "BALSA 1";
    auto& cv = a.infUnidCargaVazia.New();
    cv.idUnidCargaVazia = "CONTVAZIO01";
    cv.tpUnidCargaVazia = TpcnUnidCarga::ucContainer;
    auto& tv = a.infUnidTranspVazia.New();
    tv.idUnidTranspVazia = "GHI7J89";
    tv.tpUnidTranspVazia = TpcnUnidTransp::utRodoReboque;

    auto& mun = m.infDoc.infMunDescarga.New();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = "RIO DE JANEIRO";
    auto& cte = mun.infCTe.New();
    cte.chCTe = ChaveExemplo("57", 5);
    unidades(cte.infUnidTransp);
    auto& transp = mun.infMDFeTransp.New();
    transp.chMDFe = ChaveExemplo("58", 6);
    transp.indReentrega = "1";
    auto& seg = m.seg.New();
    seg.respSeg = TRspSegMDFe::rsEmitente;
    seg.xSeg = "SEGURADORA MARITIMA";
    seg.CNPJ = "11222333000181";
    seg.nApol = "APOL-MAR";
    totaisEFechamento(m);
    m.tot.qCTe = 1;
    m.tot.qMDFe = 1;
    AssinaturaExemplo(m);
}

} // namespace varmet::testing
