/*
 * Builds fixed sample manifests and events for tests by filling the mdfe model in place. The
 * file-local helpers fill shared parts: identification and issuer, the tractor, one transport
 * unit, one dangerous-goods entry, and totals with closing groups. Each Manifesto* builder calls
 * identificacao first, then overrides or adds fields, and calls totaisEFechamento before setting
 * the document counts that fit its own lists. AutorizacaoExemplo reads infMDFe.Id, which no
 * builder here sets, so that field must be filled before it is called. EventoExemplo appends one
 * event with every detail field filled, whatever the event type.
 */
#include "ManifestosExemplo.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/EventoMDFe.h"

namespace varmet::testing {

using namespace varmet::mdfe;

namespace {

// Builds a Decimal from its text form by dereferencing the result of Decimal::parse; every call in
// this file passes a literal written here.
Decimal dec(const char* texto) { return *Decimal::parse(texto); }

// Fills the identification and issuer groups shared by every builder. Callers run it first and
// then overwrite fields such as nMDF, serie, UFIni/UFFim, tpEmis, emit.IE and emit.CNPJCPF, so
// later assignments win.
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
    // Adds two loading municipalities. ManifestoAquaviario later deletes index 1 to leave one.
    auto& c1 = ide.infMunCarrega.New();
    c1.cMunCarrega = 3550308;
    // One name is mixed case with an accent and the other is plain uppercase, so the output
    // contains both forms.
    c1.xMunCarrega = "São Paulo";
    auto& c2 = ide.infMunCarrega.New();
    c2.cMunCarrega = 3509502;
    c2.xMunCarrega = "CAMPINAS";

    auto& e = m.emit;
    // Formatted with punctuation, while most other CNPJ/CPF fields in this file use bare digits,
    // so both input forms are exercised.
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
    // Stored as an integer, so the value has seven digits; a leading zero cannot be kept in the
    // field itself.
    e.enderEmit.CEP = 1001000;
    e.enderEmit.UF = "SP";
    e.enderEmit.fone = "(11) 3333-4444";
    e.enderEmit.email = "contato@exemplo.com.br";
}

// Fills the tractor with one driver and no owner. Callers that add an owner or a second driver
// must do so after this call, because it sets the first driver.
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

// Appends one transport unit that holds one cargo unit, each with one seal. The fractional qtdRat
// values, 1.5 on the cargo unit and 2 on the transport unit, exercise decimal output. It is shared
// by CT-e, NF-e and transported MDF-e entries.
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

// Appends one dangerous-goods entry. Quantities are free text such as "1000 L", not numbers.
void perigoso(TPeriCTeCollection& lista) {
    auto& p = lista.New();
    p.nONU = "1203";
    p.xNomeAE = "GASOLINA";
    p.xClaRisco = "3";
    p.grEmb = "II";
    p.qTotProd = "1000 L";
    p.qVolTipo = "10 TAMBORES";
}

// Sets totals, a seal, one authorised reader, additional info and the technical contact. It leaves
// qCTe, qNFe and qMDFe alone, so each caller sets the count that matches its own documents after
// this call.
void totaisEFechamento(TMDFe& m) {
    m.tot.vCarga = dec("15000.50");
    m.tot.cUnid = TUnidMed::uKG;
    m.tot.qCarga = dec("12000.1234");
    m.lacres.New().nLacre = "LACRE-A";
    m.autXML.New().CNPJCPF = "529.982.247-25";
    m.infAdic.infAdFisco = "INFORMACAO AO FISCO";
    // The text contains & and <, which an XML writer has to escape.
    m.infAdic.infCpl = "Carga com seguro & escolta <frágil>";
    m.infRespTec.CNPJ = "11222333000181";
    m.infRespTec.xContato = "SUPORTE VARMET";
    m.infRespTec.email = "suporte@varmet.com.br";
    m.infRespTec.fone = "1133334444";
}

} // namespace

// Builds a key from a fixed issuer, series and date, varying only the model and number. The
// numeric code is 10000000 + numero; for example, ChaveExemplo("57", 3) passes 10000003. Calls
// with equal arguments pass equal inputs.
std::string ChaveExemplo(const std::string& modelo, int numero) {
    return BuildAccessKey(35, "11222333000181", modelo, 1, numero, 1, 10000000 + numero,
                          DateTime::fromParts(2024, 5, 10));
}

// Puts fixed text into the three signature fields instead of computing a signature, so output
// built from these fixtures is constant.
void AssinaturaExemplo(TMDFe& m) {
    m.signature.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    m.signature.SignatureValue = "c2lnbmF0dXJlIGRlIGV4ZW1wbG8=";
    m.signature.X509Certificate = "Y2VydGlmaWNhZG8gZGUgZXhlbXBsbw==";
}

// Road manifest with CT-e documents that fills most optional road groups. It has two CIOTs, two
// toll vouchers, three contractors, three payments, a second driver, an owned tractor, a trailer
// and two unloading municipalities.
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
    // The second CIOT uses an 11-digit CPF, where the first uses a 14-digit CNPJ.
    auto& ciotCpf = antt.infCIOT.New();
    ciotCpf.CIOT = "210987654321";
    ciotCpf.CNPJCPF = "52998224725";
    auto& disp = antt.valePed.disp.New();
    disp.CNPJForn = "11222333000181";
    disp.CNPJPg = "11222333000181";
    disp.nCompra = "123456";
    disp.vValePed = dec("150");
    disp.tpValePed = TTpValePed::tvTAG;
    // The second voucher leaves nCompra empty and uses another voucher type.
    auto& disp2 = antt.valePed.disp.New();
    disp2.CNPJForn = "11222333000181";
    disp2.CNPJPg = "52998224725";
    disp2.vValePed = dec("25.5");
    disp2.tpValePed = TTpValePed::tvLeituraPlaca;
    antt.valePed.categCombVeic = TCategCombVeic::cc5Eixos;
    auto& contratante = antt.infContratante.New();
    contratante.xNome = "CONTRATANTE SA";
    contratante.CNPJCPF = "52998224725";
    contratante.infContrato.NroContrato = "CT-2024-0001";
    contratante.infContrato.vContratoGlobal = dec("50000");
    // This contractor has only a document number; the next one is identified by idEstrangeiro
    // instead of CNPJCPF.
    auto& empresa = antt.infContratante.New();
    empresa.CNPJCPF = "11222333000181";
    auto& estrangeiro = antt.infContratante.New();
    estrangeiro.xNome = "CONTRATANTE EXTERIOR";
    estrangeiro.idEstrangeiro = "EXT12345";
    // The three payments cover the three bank forms: bank code with branch here, PIX in the
    // second, and CNPJIPEF in the third.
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
    // Equals the sum of the three components: 150 + 50 + 1000 = 1200.
    pag.vContrato = dec("1200");
    pag.indAltoDesemp = TIndicador::tiSim;
    pag.indPag = TIndPag::ipPrazo;
    pag.vAdiant = dec("200");
    pag.indAntecipaAdiant = TIndicador::tiSim;
    pag.tpAntecip = TTpAntecip::taPermiteComConfirmacao;
    // Creates installments 1 and 2, each of 100. They fall due in month 5 + i, so months 6 and 7,
    // both on day 17.
    for (int i = 1; i <= 2; ++i) {
        auto& p = pag.infPrazo.New();
        p.nParcela = i;
        p.dVenc = DateTime::fromParts(2024, 5 + i, 17);
        p.vParcela = dec("100");
    }
    pag.infBanc.codBanco = "001";
    pag.infBanc.codAgencia = "1234";
    // Paid in cash by PIX to a driver without CNPJ.
    auto& pix = antt.infPag.New();
    pix.CNPJCPF = "52998224725";
    auto& fretePix = pix.Comp.New();
    fretePix.tpComp = TComp::tcFrete;
    fretePix.vComp = dec("300");
    // A single freight component of 300, so vContrato is also 300.
    pix.vContrato = dec("300");
    pix.infBanc.PIX = "+5511999998888";
    auto& exterior = antt.infPag.New();
    exterior.xNome = "CONTRATANTE EXTERIOR";
    exterior.idEstrangeiro = "EXT-98765";
    auto& impostos = exterior.Comp.New();
    impostos.tpComp = TComp::tcImpostos;
    impostos.vComp = dec("80");
    // A single tax component of 80 matches vContrato 80.
    exterior.vContrato = dec("80");
    exterior.infBanc.CNPJIPEF = "11222333000181";

    // Runs before the owner and second-driver assignments, because it creates the first driver
    // that c2 follows.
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
    // One trailer, owned by a company with a full owner group and an open body type, unlike the
    // closed tractor.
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
    m.rodo.codAgPorto = "AGEND-0001";
    m.rodo.lacRodo.New().nLacre = "LACRE01";

    // Rio holds CT-e numbers 1 and 2 and Niterói holds number 3, which gives the qCTe of 3 set
    // below.
    auto& rio = m.infDoc.infMunDescarga.New();
    rio.cMunDescarga = 3304557;
    rio.xMunDescarga = "RIO DE JANEIRO";
    auto& cte1 = rio.infCTe.New();
    cte1.chCTe = ChaveExemplo("57", 1);
    cte1.indReentrega = "1";
    unidades(cte1.infUnidTransp);
    perigoso(cte1.peri);
    // Marks partial service and lists two NF-e keys, numbers 7 and 8, for it.
    cte1.indPrestacaoParcial = TIndicador::tiSim;
    cte1.infNFePrestParcial.New().chNFe = ChaveExemplo("55", 7);
    cte1.infNFePrestParcial.New().chNFe = ChaveExemplo("55", 8);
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
    // The unloading place is given by coordinates and the loading place by CEP; ManifestoAereo
    // reverses this.
    p.infLocalDescarrega.latitude = dec("-22.906847");
    p.infLocalDescarrega.longitude = dec("-43.172897");

    totaisEFechamento(m);
    // Counts the three CT-e keys. The NF-e added for Niterói is not counted.
    m.tot.qCTe = 3;
    AssinaturaExemplo(m);
}

// Road manifest for an issuer carrying its own cargo, with three NF-e documents. It uses a leased
// tractor, a trailer owned by an independent driver, and the special NFF emission type with PAA
// data.
void ManifestoRodoviarioNFe(TMDFe& m) {
    identificacao(m, TTpEmitenteMDFe::teTranspCargaPropria, TModalMDFe::moRodoviario);
    // Clears the IE that identificacao filled, so the issuer has none.
    m.emit.IE.clear();
    m.Ide.nMDF = 77;
    // The owner is set after tracao, which leaves it empty.
    tracao(m);
    // A leased tractor and a trailer of a driver-owner.
    auto& prop = m.rodo.veicTracao.prop;
    prop.CNPJCPF = "11222333000181";
    prop.RNTRC = "55667788";
    prop.xNome = "LOCADORA DE CAVALOS LTDA";
    prop.UF = "PR";
    prop.tpProp = TpcteProp::tpOutros;
    auto& r = m.rodo.veicReboque.New();
    r.placa = "GHI7J89";
    r.tara = 4000;
    r.capKG = 20000;
    r.prop.CNPJCPF = "11144477735";
    r.prop.RNTRC = "99887766";
    r.prop.xNome = "CARLOS TRANSPORTADOR";
    r.prop.IE = "PR12345678";
    r.prop.UF = "PR";
    r.prop.tpProp = TpcteProp::tpTACIndependente;
    r.tpCar = TpcteTipoCarroceria::tcGraneleira;
    r.UF = "MG";
    auto& mun = m.infDoc.infMunDescarga.New();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = "RIO DE JANEIRO";
    // Appends NF-e keys with numbers 1 to 3. Only the first gets the 36-character barcode,
    // redelivery flag, transport units and dangerous goods, so the others show the minimal form.
    for (int i = 1; i <= 3; ++i) {
        auto& nfe = mun.infNFe.New();
        nfe.chNFe = ChaveExemplo("55", i);
        if (i == 1) {
            nfe.SegCodBarra = std::string(36, '2');
            nfe.indReentrega = "1";
            unidades(nfe.infUnidTransp);
            perigoso(nfe.peri);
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
    // Matches the three NF-e from the loop; the CT-e added just above is not counted.
    m.tot.qNFe = 3;
    // Overrides the kilogram unit set by totaisEFechamento, so it must come after that call.
    m.tot.cUnid = TUnidMed::uTON;
    // A second authorised reader, added after the one from totaisEFechamento.
    m.autXML.New().CNPJCPF = "11222333000181";
    m.Ide.indCanalVerde = TIndicador::tiSim;
    m.Ide.indCarregaPosterior = TIndicador::tiSim;
    // Issued in the special NFF regime, through the alternative authorisation platform.
    m.Ide.tpEmis = TpcnTipoEmissao::teRegimeEspecialNFF;
    // Stores JSON text with escaped quotes as a plain string.
    m.infSolicNFF.xSolic = "{\"origem\":\"aplicativo NFF\",\"itens\":3}";
    m.infPAA.CNPJPAA = "11222333000181";
    m.infPAA.PAASignature.SignatureValue = "c2lnbmF0dXJlIGRhIFBBQQ==";
    m.infPAA.PAASignature.RSAKeyValue.Modulus = "bW9kdWx1cyBkYSBjaGF2ZQ==";
    m.infPAA.PAASignature.RSAKeyValue.Exponent = "AQAB";
    AssinaturaExemplo(m);
}

// Waterway manifest that starts and ends in the same state with one loading municipality. It fills
// vessel, terminal, barge and empty-unit groups, and carries one CT-e and one transported MDF-e.
void ManifestoAquaviario(TMDFe& m) {
    identificacao(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moAquaviario);
    m.Ide.nMDF = 501;
    m.Ide.UFIni = "SP";
    m.Ide.UFFim = "SP";
    // Removes the entry at index 1 of the two loading municipalities added by identificacao.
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
    a.MMSI = "710012345";

    auto& mun = m.infDoc.infMunDescarga.New();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = "RIO DE JANEIRO";
    auto& cte = mun.infCTe.New();
    cte.chCTe = ChaveExemplo("57", 5);
    unidades(cte.infUnidTransp);
    // References another manifest by a model-58 key; it is the single document counted by qMDFe
    // below.
    auto& transp = mun.infMDFeTransp.New();
    transp.chMDFe = ChaveExemplo("58", 6);
    transp.indReentrega = "1";
    unidades(transp.infUnidTransp);
    perigoso(transp.peri);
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

// Air manifest from an issuer identified by CPF. The loading place is given by coordinates and the
// unloading place by CEP, and one CT-e carries a barcode and partial-delivery quantities.
void ManifestoAereo(TMDFe& m) {
    identificacao(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moAereo);
    m.Ide.nMDF = 601;
    // An issuer identified by CPF issues in the series 920 to 969.
    m.emit.CNPJCPF = "529.982.247-25";
    m.Ide.serie = 920;
    auto& seg = m.seg.New();
    seg.respSeg = TRspSegMDFe::rsTomadorServico;
    seg.CNPJCPF = "11222333000181";
    seg.xSeg = "SEGURADORA AEREA";
    seg.CNPJ = "11222333000181";
    m.prodPred.tpCarga = TCarga::tcCargaGeral;
    m.prodPred.xProd = "MEDICAMENTOS";
    m.prodPred.infLocalCarrega.latitude = dec("-23.435556");
    m.prodPred.infLocalCarrega.longitude = dec("-46.473056");
    m.prodPred.infLocalDescarrega.CEP = 21941900;
    auto& a = m.aereo;
    a.nac = "PR";
    a.matr = "ABC";
    a.nVoo = "AB1234";
    a.cAerEmb = "GRU";
    a.cAerDes = "GIG";
    a.dVoo = DateTime::fromParts(2024, 5, 17);
    auto& mun = m.infDoc.infMunDescarga.New();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = "RIO DE JANEIRO";
    auto& cte = mun.infCTe.New();
    cte.chCTe = ChaveExemplo("57", 11);
    cte.SegCodBarra = std::string(36, '1');
    // A partial delivery of 4.5 out of a total of 10.
    cte.infEntregaParcial.qtdTotal = dec("10");
    cte.infEntregaParcial.qtdParcial = dec("4.5");
    totaisEFechamento(m);
    m.tot.qCTe = 1;
    AssinaturaExemplo(m);
}

// Rail manifest with two wagons and one CT-e.
void ManifestoFerroviario(TMDFe& m) {
    identificacao(m, TTpEmitenteMDFe::teTransportadora, TModalMDFe::moFerroviario);
    m.Ide.nMDF = 701;
    auto& f = m.ferrov;
    f.xPref = "PMS1234";
    f.dhTrem = DateTime::fromParts(2024, 5, 17, 8, 0, 0);
    f.xOri = "SPA";
    f.xDest = "RJB";
    // Must match the number of wagons the loop below appends, which is 2.
    f.qVag = 2;
    for (int i = 1; i <= 2; ++i) {
        auto& v = f.vag.New();
        v.pesoBC = dec("60.5");
        v.pesoR = dec("61.25");
        v.tpVag = "GDT";
        v.serie = "ABC";
        // Gives wagon numbers 1001 and 1002 with sequence numbers 1 and 2.
        v.nVag = 1000 + i;
        v.nSeq = i;
        v.TU = dec("80");
    }
    auto& mun = m.infDoc.infMunDescarga.New();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = "RIO DE JANEIRO";
    mun.infCTe.New().chCTe = ChaveExemplo("57", 12);
    totaisEFechamento(m);
    m.tot.qCTe = 1;
    AssinaturaExemplo(m);
}

// Uses number 1234, the same as the nMDF that identificacao sets.
std::string ChaveEventoExemplo() { return ChaveExemplo("58", 1234); }

// Fills the authorisation protocol and QR code of a manifest. It derives the key by dropping the
// first four characters of infMDFe.Id, so Id must already be filled. std::string::substr throws
// std::out_of_range if Id has fewer than four characters.
void AutorizacaoExemplo(TMDFe& m) {
    m.procMDFe.tpAmb = TpcnTipoAmbiente::taHomologacao;
    m.procMDFe.verAplic = "RS20240501";
    m.procMDFe.chMDFe = m.infMDFe.Id.substr(4);
    m.procMDFe.dhRecbto = DateTime::fromParts(2024, 5, 17, 10, 31, 0);
    m.procMDFe.nProt = "935240000000001";
    m.procMDFe.digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    m.procMDFe.cStat = 100;
    m.procMDFe.xMotivo = "Autorizado o uso do MDF-e";
    m.procMDFe.cMsg = 200;
    m.procMDFe.xMsg = "Mensagem & aviso";
    // Id and the signature URI must stay paired: the URI is "#" followed by this Id.
    m.procMDFe.Id = "MDFe935240000000001";
    m.procMDFe.signature.URI = "#MDFe935240000000001";
    m.procMDFe.signature.DigestValue = "cHJvdG9jb2xvIGRpZ2VzdA==";
    m.procMDFe.signature.SignatureValue = "YXNzaW5hdHVyYSBkYSBTRUZBWg==";
    m.procMDFe.signature.X509Certificate = "Y2VydGlmaWNhZG8gU0VGQVo=";
    m.procMDFe.ipTransmissor = "200.198.10.1";
    m.procMDFe.nPortaCon = "443";
    m.procMDFe.dhConexao = "2024-05-17T10:30:59-03:00";
    // The QR code text repeats the key taken from Id and appends a fixed environment parameter.
    m.infMDFeSupl.qrCodMDFe = "https://x.gov.br/mdfe/qrCode?chMDFe=" + m.infMDFe.Id.substr(4) +
                              "&tpAmb=2";
}


// An event of the kind with the fields its detail needs; signed with placeholder values.
TInfEventoCollectionItem& EventoExemplo(TEventoMDFe& e, TpcnTpEvento tipo) {
    // The same key feeds chMDFe and the signature URI below.
    const std::string kChave = ChaveEventoExemplo();
    auto& item = e.Evento.New();
    auto& ev = item.InfEvento;
    ev.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ev.CNPJCPF = "11.222.333/0001-81";
    ev.chMDFe = kChave;
    ev.dhEvento = DateTime::fromParts(2024, 5, 18, 9, 15, 0);
    ev.tpEvento = tipo;
    ev.nSeqEvento = 1;
    // Every detail field is filled whatever tipo is, so one fixture serves every event type.
    auto& d = ev.detEvento;
    d.nProt = "935240000000001";
    // Contains a run of three spaces, so output shows how repeated whitespace is treated.
    d.xJust = "Carga   nao embarcada por avaria";
    d.dtEnc = DateTime::fromParts(2024, 5, 18);
    d.cUF = 33;
    d.cMun = 3304557;
    d.indEncPorTerceiro = TIndicador::tiSim;
    d.xNome = "MOTORISTA NOVO";
    d.CPF = "52998224725";
    d.cMunCarrega = 3550308;
    d.xMunCarrega = "SAO PAULO";
    auto& doc = d.infDoc.New();
    doc.cMunDescarga = 3304557;
    doc.xMunDescarga = "RIO DE JANEIRO";
    doc.chNFe = ChaveExemplo("55", 5);
    d.infViagens.qtdViagens = 1;
    d.infViagens.nroViagem = 1;
    // The first payment leaves tpComp unset on its single component, so it keeps its default. Its
    // bank data is given only by CNPJIPEF.
    auto& pag = d.infPag.New();
    pag.xNome = "CONTRATANTE SA";
    pag.CNPJCPF = "11222333000181";
    auto& comp = pag.Comp.New();
    comp.vComp = Decimal(150);
    pag.vContrato = Decimal(150);
    pag.infBanc.CNPJIPEF = "11222333000181";
    // A foreign term payment: an advance of 100 plus one installment of 800 makes the vContrato of
    // 900.
    auto& prazo = d.infPag.New();
    prazo.idEstrangeiro = "EXT-12345";
    auto& frete = prazo.Comp.New();
    frete.tpComp = TComp::tcFrete;
    frete.vComp = Decimal(900);
    prazo.vContrato = Decimal(900);
    prazo.indPag = TIndPag::ipPrazo;
    prazo.vAdiant = Decimal(100);
    prazo.indAntecipaAdiant = TIndicador::tiSim;
    auto& parcela = prazo.infPrazo.New();
    parcela.nParcela = 1;
    parcela.dVenc = DateTime::fromParts(2024, 6, 18);
    parcela.vParcela = Decimal(800);
    prazo.tpAntecip = TTpAntecip::taPermite;
    prazo.infBanc.PIX = "pagamentos@exemplo.com.br";
    // The third payment uses a bank code with a branch, so together with PIX and CNPJIPEF all
    // three bank forms appear.
    auto& banco = d.infPag.New();
    banco.CNPJCPF = "52998224725";
    auto& outros = banco.Comp.New();
    outros.tpComp = TComp::tcOutros;
    outros.vComp = Decimal(20);
    outros.xComp = "DESCARGA";
    banco.vContrato = Decimal(20);
    banco.infBanc.codBanco = "341";
    banco.infBanc.codAgencia = "0001";
    // Asked for in the special NFF regime, authorised by an alternative platform.
    ev.infSolicNFF.xSolic = "{\"evento\":\"" + ToCode(tipo) + "\"}";
    ev.infPAA.CNPJPAA = "11222333000181";
    ev.infPAA.PAASignature.SignatureValue = "c2lnbmF0dXJl";
    ev.infPAA.PAASignature.RSAKeyValue.Modulus = "bW9kdWx1cw==";
    ev.infPAA.PAASignature.RSAKeyValue.Exponent = "AQAB";
    // Combines the event code and key with a literal "01", which agrees with nSeqEvento only while
    // that stays 1.
    item.signature.URI = "#ID" + ToCode(tipo) + kChave + "01";
    item.signature.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    item.signature.SignatureValue = "c2lnbmF0dXJl";
    item.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
    // Returns a reference to the item inside e.Evento, not a copy.
    return item;
}

} // namespace varmet::testing
