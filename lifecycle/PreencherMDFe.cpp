// The filling part of TdtmMDFE.GerarMDFE: the stored manifest, read through the data module's
// reading sets, becomes the MDF-e document, group by group in the layout's order.

#include "lifecycle/GerarMDFE.h"

#include "data/DataSet.h"
#include "data/DtmMDFE.h"
#include "lifecycle/detail/Colunas.h"
#include "lifecycle/detail/Pagamentos.h"
#include "mdfe/MDFe.h"

#include <stdexcept>

namespace varmet::lifecycle {

using namespace mdfe;
using data::DataSet;
using data::Field;
using data::TdtmMDFE;
using detail::Aparado;
using detail::Arredondado;
using detail::Digitos;
using detail::Documento;
using detail::Identificador;
using detail::InteiroDosDigitos;
using detail::Ordinal;

namespace {

// Every row of a set (for a detail: the rows of its master's current row), in order.
template <class F>
void ParaCada(DataSet& ds, F&& f) {
    // Each call restarts from first(), so a nested call walks its set again for every outer row;
    // an empty set runs f zero times and adds no items.
    for (ds.first(); !ds.eof(); ds.next()) f();
}

void Identificacao(TdtmMDFE& d, TMDFe& m) {
    const DataSet& q = d.qryMDFE;
    TIde& ide = m.Ide;
    ide.cUF = d.qryEMPRESA.field("UF_IBGE").asInteger();
    // A company without settings keeps the environment the engine was configured with (which
    // that set-up makes homologation), instead of a production document.
    const Field& ambiente = d.qryCERTIFICADO_CONFIG.field("ID_TIPO_AMBIENTE");
    if (!ambiente.isNull()) Ordinal(ambiente, ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    Ordinal(q.field("ID_TIPO_EMITENTE"), ide.tpEmit, TTpEmitenteMDFe::teTranspCargaPropria);
    ide.modelo = "58";
    ide.serie = q.field("ID_SERIE").asInteger();
    ide.nMDF = q.field("ID_MDFE").asInteger();
    ide.cMDF = 0;
    ide.dhEmi = q.field("DATAHORA_EMISSAO").asDateTime();
    Ordinal(q.field("ID_MODALIDADE"), ide.modal, TModalMDFe::moFerroviario);
    Ordinal(q.field("ID_FORMA_EMISSAO"), ide.tpEmis, TpcnTipoEmissao::teContingencia);

    // Read as text: empty (null) or not a number counts as 9, "none".
    int transportador = 9;
    // Worked cases: "1" parses with fim 1 equal to the size and gives ttTAC; " 2" also counts, as
    // stoi skips leading blanks; "1a" stops at fim 1 of 2 and stays 9; "" or a value too large
    // makes stoi throw, caught below, and also stays 9.
    const std::string texto = q.field("ID_TIPO_TRANSPORTADOR").asString();
    try {
        std::size_t fim = 0;
        const int v = std::stoi(texto, &fim);
        if (fim == texto.size()) transportador = v;
    } catch (const std::exception&) {
    }
    // A number outside 0, 1, 2 and 9, such as 5, matches no case and leaves ide.tpTransp as it
    // was.
    switch (transportador) {
    case 0: ide.tpTransp = TTransportadorMDFe::ttETC; break;
    case 1: ide.tpTransp = TTransportadorMDFe::ttTAC; break;
    case 2: ide.tpTransp = TTransportadorMDFe::ttCTC; break;
    case 9: ide.tpTransp = TTransportadorMDFe::ttNenhum; break;
    default: break;
    }

    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "1.0";
    ide.UFIni = q.field("ID_UF_INICIAL").asString();
    ide.UFFim = q.field("ID_UF_FINAL").asString();

    // Assigned a default-constructed group, so the document carries no responsible-technician data
    // from this filler.
    m.infRespTec = TinfRespTec{};

    DataSet& percurso = d.qryMDFE_UF_PERCURSO;
    const Field& uf = percurso.field("ID_UF");
    // Each field is looked up once before its loop and read at every row as ParaCada moves the
    // cursor; one item is added per stored row, in the set's order.
    ParaCada(percurso, [&] { ide.infPercurso.New().UFPer = Aparado(uf); });
    DataSet& carrega = d.qryMDFE_LOCAL_CARREGAMENTO;
    const Field& codigo = carrega.field("ID_MUNICIPIO");
    const Field& nome = carrega.field("MUNICIPIO");
    ParaCada(carrega, [&] {
        auto& mun = ide.infMunCarrega.New();
        mun.cMunCarrega = codigo.asInteger();
        mun.xMunCarrega = nome.asString();
    });
}

// The issuer comes entirely from the company set's current row, not from the manifest row, so
// qryEMPRESA has to be positioned on the manifest's company.
void Emitente(TdtmMDFE& d, TMDFe& m) {
    const DataSet& e = d.qryEMPRESA;
    Temit& emit = m.emit;
    emit.CNPJCPF = Documento(Aparado(e.field("CNPJ")));
    emit.IE = Digitos(Aparado(e.field("IE_ESTADUAL")));
    emit.xNome = Aparado(e.field("RAZAOSOCIAL"));
    emit.xFant = Aparado(e.field("NOMEFANTASIA"));
    TenderEmit& ender = emit.enderEmit;
    ender.xLgr = Aparado(e.field("ENDERECO"));
    ender.nro = Aparado(e.field("NUMERO"));
    ender.xCpl = Aparado(e.field("COMPLEMENTO"));
    ender.xBairro = Aparado(e.field("BAIRRO"));
    ender.cMun = e.field("ID_CIDADES_IBGE").asInteger();
    ender.xMun = Aparado(e.field("CIDADE"));
    ender.CEP = InteiroDosDigitos(Aparado(e.field("CEP")));
    ender.UF = e.field("ID_CIDADES_UF").asString();
    ender.fone = Digitos(e.field("TELEFONE").asString());
    ender.email = e.field("EMAIL").asString();
}

// Runs for every modal, before the modal branch; each CIOT and contracting-party row adds one
// item, and the three payment sets go to LerPagamentos to fill infPag.
void DadosANTT(TdtmMDFE& d, TMDFe& m) {
    TinfANTT& antt = m.rodo.infANTT;
    antt.RNTRC = Aparado(d.qryMDFE.field("VEICULO_RNTRC"));
    DataSet& ciot = d.qryMDFE_CIOT;
    ParaCada(ciot, [&] {
        auto& item = antt.infCIOT.New();
        item.CIOT = ciot.field("CIOT").asString();
        item.CNPJCPF = Documento(ciot.field("CNPJ").asString());
    });
    DataSet& contratantes = d.qryMDFE_CONTRATANTES;
    ParaCada(contratantes, [&] {
        auto& c = antt.infContratante.New();
        c.CNPJCPF = Documento(Aparado(contratantes.field("CNPJ")));
        c.xNome = Aparado(contratantes.field("NOME"));
        c.infContrato.NroContrato = Aparado(contratantes.field("CONTRATO_NUMERO"));
        c.infContrato.vContratoGlobal = contratantes.field("CONTRATO_VALOR").asDecimal();
    });
    detail::LerPagamentos(d.qryMDFE_PAGAMENTO, d.qryMDFE_PAGAMENTO_COMP,
                          d.qryMDFE_PAGAMENTO_PRAZO, antt.infPag);
}

// Road-only group: the traction vehicle from the manifest row, one item per driver, trailer and
// toll-voucher row, and finally the carrier-kind adjustment that depends on tpEmit from
// Identificacao.
void Rodoviario(TdtmMDFE& d, TMDFe& m) {
    const DataSet& q = d.qryMDFE;
    TveicTracao& veic = m.rodo.veicTracao;
    veic.cInt = q.field("VEICULO_CODIGO_INTERNO").asString();
    veic.placa = Identificador(q.field("VEICULO_PLACA").asString());
    veic.RENAVAM = q.field("VEICULO_RENAVAN").asString();
    veic.tara = Arredondado(q.field("VEICULO_TARA").asDecimal());
    veic.capKG = Arredondado(q.field("VEICULO_CAPACIDADE_KG").asDecimal());
    veic.capM3 = Arredondado(q.field("VEICULO_CAPACIDADE_M3").asDecimal());
    Ordinal(q.field("VEICULO_TIPO_RODADO"), veic.tpRod, TpcteTipoRodado::trOutros);
    Ordinal(q.field("VEICULO_TIPO_CARROCERIA"), veic.tpCar, TpcteTipoCarroceria::tcSider);
    veic.UF = Aparado(q.field("VEICULO_UF"));

    DataSet& condutores = d.qryMDFE_CONDUTORES;
    ParaCada(condutores, [&] {
        auto& c = veic.condutor.New();
        c.xNome = Aparado(condutores.field("NOME"));
        c.CPF = Digitos(Aparado(condutores.field("ID_CPF")));
    });

    DataSet& reboques = d.qryMDFE_REBOQUE;
    ParaCada(reboques, [&] {
        auto& r = m.rodo.veicReboque.New();
        r.cInt = Aparado(reboques.field("INTT"));
        r.placa = Identificador(reboques.field("PLACA").asString());
        r.RENAVAM = Aparado(reboques.field("RENAVAN"));
        r.tara = Arredondado(reboques.field("TARA").asDecimal());
        r.capKG = Arredondado(reboques.field("CAPKG").asDecimal());
        r.capM3 = Arredondado(reboques.field("CAPM3").asDecimal());
        // The trailer's body type is kept in its ID_TIPO_RODADO column.
        Ordinal(reboques.field("ID_TIPO_RODADO"), r.tpCar, TpcteTipoCarroceria::tcSider);
        r.UF = Aparado(reboques.field("UF"));
    });

    DataSet& vales = d.qryMDFE_VALEPEDAGIO;
    ParaCada(vales, [&] {
        auto& disp = m.rodo.infANTT.valePed.disp.New();
        disp.CNPJForn = Documento(Aparado(vales.field("CNPJFORN")));
        disp.CNPJPg = Documento(Aparado(vales.field("CNPJPG")));
        disp.nCompra = Digitos(Aparado(vales.field("NCOMPRA")));
        const Decimal valor = vales.field("VALOR").asDecimal();
        // A zero or negative amount leaves vValePed at its default instead of writing it; the
        // other voucher fields are always set.
        if (valor > Decimal(0)) disp.vValePed = valor;
    });

    // The vehicle's owner is never carried (veicTracao.prop stays empty). An own-cargo road
    // manifest without an owner must not state the carrier kind: the authority rejects it (458).
    if (m.Ide.tpEmit == TTpEmitenteMDFe::teTranspCargaPropria && veic.prop.CNPJCPF.empty()) {
        // This overrides what Identificacao parsed from ID_TIPO_TRANSPORTADOR, so Rodoviario has
        // to run after it; as prop is never filled, every own-cargo road manifest ends with
        // ttNenhum.
        m.Ide.tpTransp = TTransportadorMDFe::ttNenhum;
    }
}

// Water-only group: the vessel data from the manifest row with fixed irin, prtTrans and tpNav
// values, then one item per loading terminal, unloading terminal, convoy, empty cargo unit and
// empty transport unit row.
void Aquaviario(TdtmMDFE& d, TMDFe& m) {
    const DataSet& q = d.qryMDFE;
    Taquav& aquav = m.aquav;
    aquav.CNPJAgeNav = Documento(Aparado(q.field("AQUA_CNPJ")));
    aquav.irin = "Z1";
    aquav.tpEmb = Aparado(q.field("AQUA_EMBARCACAO_TIPO"));
    aquav.cEmbar = Aparado(q.field("AQUA_EMBARCACAO_CODIGO"));
    aquav.xEmbar = Aparado(q.field("AQUA_EMBARCACAO_NOME"));
    aquav.nViagem = Aparado(q.field("AQUA_EMBARCACAO_VIAGEM_NUMERO"));
    aquav.cPrtEmb = Aparado(q.field("AQUA_EMBARCACAO_CODPORTO_EMB"));
    aquav.cPrtDest = Aparado(q.field("AQUA_EMBARCACAO_CODPORTO_DEST"));
    aquav.prtTrans = "X1";
    aquav.tpNav = TTipoNavegacao::tnInterior;

    DataSet& carreg = d.qryMDFE_AQUA_TERMINAL_CARREG;
    ParaCada(carreg, [&] {
        auto& t = aquav.infTermCarreg.New();
        t.cTermCarreg = Aparado(carreg.field("ID_TERMINAL"));
        t.xTermCarreg = Aparado(carreg.field("ID_NOME"));
    });
    DataSet& descarreg = d.qryMDFE_AQUA_TERMINAL_DESCARREG;
    ParaCada(descarreg, [&] {
        auto& t = aquav.infTermDescarreg.New();
        t.cTermDescarreg = Aparado(descarreg.field("ID_TERMINAL"));
        t.xTermDescarreg = Aparado(descarreg.field("ID_NOME"));
    });
    DataSet& comboio = d.qryMDFE_AQUA_COMBOIO;
    ParaCada(comboio, [&] {
        auto& c = aquav.infEmbComb.New();
        c.cEmbComb = Aparado(comboio.field("ID_COMBOIO"));
        c.xBalsa = Aparado(comboio.field("BALSA"));
    });
    DataSet& cargas = d.qryMDFE_AQUA_UNID_CARGA;
    ParaCada(cargas, [&] {
        auto& u = aquav.infUnidCargaVazia.New();
        u.idUnidCargaVazia = Identificador(cargas.field("ID_IDENTIFICACAO").asString());
        Ordinal(cargas.field("ID_UNIDADE"), u.tpUnidCargaVazia, TpcnUnidCarga::ucOutros);
    });
    DataSet& transportes = d.qryMDFE_AQUA_UNID_TRANS;
    ParaCada(transportes, [&] {
        auto& u = aquav.infUnidTranspVazia.New();
        u.idUnidTranspVazia = Identificador(transportes.field("ID_IDENTIFICACAO").asString());
        Ordinal(transportes.field("ID_UNIDADE"), u.tpUnidTranspVazia, TpcnUnidTransp::utOutros);
    });
}

// The transport units, their seals, cargo units and seals of the document at the current row of
// a document set (CT-e or NF-e). Fields are looked up once.
class Unidades {
public:
    Unidades(DataSet& transportes, DataSet& lacresTransp, DataSet& cargas, DataSet& lacresCarga)
        : transportes_(transportes), lacresTransp_(lacresTransp), cargas_(cargas),
          lacresCarga_(lacresCarga) {}

    // Four nested levels: for each transport-unit row its seals and cargo units, and for each
    // cargo unit its seals; every inner set is walked from its first row once per outer row.
    void Ler(TinfUnidTranspCTeCollection& destino) const {
        ParaCada(transportes_, [&] {
            auto& unid = destino.New();
            unid.qtdRat = qtdTransp_.asDecimal();
            Ordinal(tipoTransp_, unid.tpUnidTransp, TpcnUnidTransp::utOutros);
            unid.idUnidTransp = Identificador(idTransp_.asString());
            ParaCada(lacresTransp_, [&] { unid.lacUnidTransp.New().nLacre = Aparado(lacreTransp_); });
            ParaCada(cargas_, [&] {
                auto& carga = unid.infUnidCarga.New();
                carga.qtdRat = qtdCarga_.asDecimal();
                Ordinal(tipoCarga_, carga.tpUnidCarga, TpcnUnidCarga::ucOutros);
                carga.idUnidCarga = Identificador(idCarga_.asString());
                ParaCada(lacresCarga_, [&] { carga.lacUnidCarga.New().nLacre = Aparado(lacreCarga_); });
            });
        });
    }

private:
    DataSet& transportes_;
    DataSet& lacresTransp_;
    DataSet& cargas_;
    DataSet& lacresCarga_;
    // These initialisers run after the four DataSet references, which are declared first, so
    // field() is called on bound sets; moving these members above the references would break that
    // order.
    const Field& qtdTransp_ = transportes_.field("QUANTIDADE");
    const Field& tipoTransp_ = transportes_.field("ID_TIPO");
    const Field& idTransp_ = transportes_.field("ID_IDENTIFICACAO");
    const Field& lacreTransp_ = lacresTransp_.field("ID_LACRE");
    const Field& qtdCarga_ = cargas_.field("QUANTIDADE");
    const Field& tipoCarga_ = cargas_.field("ID_TIPO");
    const Field& idCarga_ = cargas_.field("ID_IDENTIFICADOR");
    const Field& lacreCarga_ = lacresCarga_.field("ID_LACRE");
};

// Unloading municipalities, each carrying the CT-e or NF-e keys and units read while its row is
// current.
void Documentos(TdtmMDFE& d, TMDFe& m) {
    const std::int64_t tipoEmitente = d.qryMDFE.field("ID_TIPO_EMITENTE").asInt64();
    DataSet& descarga = d.qryMDFE_LOCAL_DESCARREGAMENTO;
    const Field& codigo = descarga.field("ID_CIDADES_IBGE");
    const Field& nome = descarga.field("CIDADE_NOME");
    // Built once, outside the municipality loop, so the unit fields are looked up once per fill
    // rather than once per document row.
    const Unidades unidadesCTe(d.qryMDFE_CTE_UNIDTRANS, d.qryMDFE_CTE_UNIDTRANS_LACRE,
                               d.qryMDFE_CTE_CARGTRANS, d.qryMDFE_CTE_CARGTRANS_LACRE);
    const Unidades unidadesNFe(d.qryMDFE_NFE_UNIDTRANS, d.qryMDFE_NFE_UNIDTRANS_LACRE,
                               d.qryMDFE_NFE_CARGTRANS, d.qryMDFE_NFE_CARGTRANS_LACRE);
    const Field& chaveCTe = d.qryMDFE_CTE.field("ID_CHAVE");
    const Field& chaveNFe = d.qryMDFE_NFE.field("ID_CHAVE");
    ParaCada(descarga, [&] {
        auto& mun = m.infDoc.infMunDescarga.New();
        mun.cMunDescarga = codigo.asInteger();
        mun.xMunDescarga = Aparado(nome);
        // The choice uses the raw ID_TIPO_EMITENTE value: 0 nests CT-e keys, 1 nests NF-e keys,
        // and any other value leaves each unloading municipality without documents.
        if (tipoEmitente == 0) {
            ParaCada(d.qryMDFE_CTE, [&] {
                auto& cte = mun.infCTe.New();
                cte.chCTe = Aparado(chaveCTe);
                unidadesCTe.Ler(cte.infUnidTransp);
            });
        } else if (tipoEmitente == 1) {
            ParaCada(d.qryMDFE_NFE, [&] {
                auto& nfe = mun.infNFe.New();
                nfe.chNFe = Aparado(chaveNFe);
                unidadesNFe.Ler(nfe.infUnidTransp);
            });
        }
    });
}

// Predominant product and the loading and unloading CEPs, all read from the manifest row.
void ProdutoPredominante(TdtmMDFE& d, TMDFe& m) {
    const DataSet& q = d.qryMDFE;
    TprodPred& prod = m.prodPred;
    Ordinal(q.field("PRED_TIPO_CARGA"), prod.tpCarga, TCarga::tcGranelPressurizada);
    prod.xProd = q.field("PRED_DESCRICAO").asString();
    prod.cEAN = q.field("PRED_CEAN").asString();
    prod.NCM = q.field("PRED_NCM").asString();
    prod.infLocalCarrega.CEP = InteiroDosDigitos(q.field("CEP_CARREGAMENTO").asString());
    prod.infLocalDescarrega.CEP = InteiroDosDigitos(q.field("CEP_DESCARREGAMENTO").asString());
}

// Rows of a document table for the manifest, counted by one statement on the connection.
int ContarChaves(TdtmMDFE& d, const char* tabela) {
    // A separate data set on the manifest's connection, so counting moves no reading set;
    // COUNT(ID_CHAVE) skips rows whose key is null.
    const DataSet& q = d.qryMDFE;
    DataSet contagem(q.connection(), "contagem");
    contagem.setSql(std::string("SELECT COUNT(ID_CHAVE) FROM ") + tabela +
                    " WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE");
    // The three key values are copied from the current manifest row, so qryMDFE must still be on
    // the manifest being filled.
    for (const char* chave : {"ID_EMPRESA", "ID_MDFE", "ID_SERIE"}) {
        contagem.setParam(chave, q.field(chave).value());
    }
    contagem.open();
    // Column 0 is the single count of the one result row.
    return contagem.field(0).asInteger();
}

void Totais(TdtmMDFE& d, TMDFe& m) {
    const DataSet& q = d.qryMDFE;
    Ttot& tot = m.tot;
    // Only CT-e for a transport company and only NF-e for own cargo; e.g. a transport company with
    // three keyed MDFE_CTE rows gets qCTe 3 and qNFe 0. Any other tpEmit leaves both counts
    // untouched.
    if (m.Ide.tpEmit == TTpEmitenteMDFe::teTransportadora) {
        tot.qNFe = 0;
        tot.qCTe = ContarChaves(d, "MDFE_CTE");
    } else if (m.Ide.tpEmit == TTpEmitenteMDFe::teTranspCargaPropria) {
        tot.qNFe = ContarChaves(d, "MDFE_NFE");
        tot.qCTe = 0;
    }
    tot.vCarga = q.field("TOTF_VLR_TOT_MERCADORIA").asDecimal();
    tot.qCarga = q.field("TOTF_PES_BRUTO").asDecimal();
    // Stored 0 gives KG and 1 gives TON; any other code raises after the identification, issuer,
    // modal, document and product groups are already filled.
    switch (q.field("TOTF_COD_UNIDADE").asInt64()) {
    case 0: tot.cUnid = TUnidMed::uKG; break;
    case 1: tot.cUnid = TUnidMed::uTON; break;
    default: throw std::runtime_error(kMsgUnidadeInvalida);
    }
}

// One seal item per stored row, each trimmed; no rows means no seals in the document.
void Lacres(TdtmMDFE& d, TMDFe& m) {
    DataSet& lacres = d.qryMDFE_LACRE;
    const Field& lacre = lacres.field("LACRE");
    ParaCada(lacres, [&] { m.lacres.New().nLacre = Aparado(lacre); });
}

void Seguros(TdtmMDFE& d, TMDFe& m) {
    DataSet& seguros = d.qryMDFE_SEGUROS;
    DataSet& averbacoes = d.qryMDFE_SEGUROS_AVERBACAO;
    // The endorsement set is walked once per insurer row, so each insurer gets the endorsement
    // numbers of its own row.
    ParaCada(seguros, [&] {
        auto& seg = m.seg.New();
        Ordinal(seguros.field("ID_RESPONSAVEL"), seg.respSeg, TRspSegMDFe::rsTomadorServico);
        seg.CNPJCPF = Documento(seguros.field("ID_CNPJCPF").asString());
        seg.xSeg = Aparado(seguros.field("NOME"));
        seg.CNPJ = Documento(seguros.field("CNPJ").asString());
        seg.nApol = Aparado(seguros.field("APOLICE"));
        ParaCada(averbacoes, [&] { seg.aver.New().nAver = Aparado(averbacoes.field("NAVER")); });
    });
}

} // namespace

// Order matters: Identificacao sets modal and tpEmit, which the modal branch, Rodoviario's carrier
// adjustment and Totais read, and Totais can raise, leaving seals, insurance and additional
// information unfilled.
void PreencherMDFe(TdtmMDFE& d, TMDFe& m) {
    Identificacao(d, m);
    Emitente(d, m);
    DadosANTT(d, m);
    // A modal other than road or water fills neither group; DadosANTT above has written into
    // m.rodo either way.
    if (m.Ide.modal == TModalMDFe::moRodoviario) {
        Rodoviario(d, m);
    } else if (m.Ide.modal == TModalMDFe::moAquaviario) {
        Aquaviario(d, m);
    }
    Documentos(d, m);
    ProdutoPredominante(d, m);
    Totais(d, m);
    Lacres(d, m);
    Seguros(d, m);
    // The additional information is read last, from the manifest row, after every collection above
    // is filled.
    m.infAdic.infCpl = Aparado(d.qryMDFE.field("INF_ADIC_CONTRIBUINTE"));
    m.infAdic.infAdFisco = Aparado(d.qryMDFE.field("INF_ADIC_FISCO"));
}

} // namespace varmet::lifecycle
