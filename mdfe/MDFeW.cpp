/*
 * Writes a TMDFe out as MDF-e XML through Gerador, element by element. GerarXml clears the
 * previous output and alerts, builds the access key, and stores the Id, check digit and code back
 * into the model. It then writes the optional mdfeProc wrapper, MDFe, and infMDFe with its
 * sections in layout order, and remembers the position after infMDFe. gerarAposInfMDFe writes the
 * supplement, the signature and the protocol, and GerarXmlAposInfMDFe rewinds to that position to
 * redo only this tail. Most problems become alerts while the XML is still written, and both entry
 * points return true only when there is no alert.
 */
#include "mdfe/MDFeW.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/NFFXml.h"
#include "mdfe/ProcMDFe.h"
#include "mdfe/ServicosMDFe.h"
#include "mdfe/TextoXml.h"
#include "mdfe/TimeZoneConf.h"
#include "mdfe/UF.h"

#include <charconv>

namespace varmet::mdfe {

using enum TpcnTipoCampo;

namespace {

// Alert text for a value that was written but is not accepted.
constexpr std::string_view kInvalido = "Conteúdo inválido";

// The namespace attribute written on both mdfeProc and MDFe.
std::string xmlns() { return "xmlns=\"" + std::string(kNamespaceMDFe) + "\""; }

// Strict parse of a numeric code: "1" gives 1, while "", "1a" or a number too big for int throws
// ErroMDFe, which aborts GerarXml.
int codigoNumerico(const std::string& codigo) {
    int v = 0;
    const auto r = std::from_chars(codigo.data(), codigo.data() + codigo.size(), v);
    if (r.ec != std::errc() || r.ptr != codigo.data() + codigo.size() || codigo.empty()) {
        throw ErroMDFe("\"" + codigo + "\" não é um valor inteiro válido");
    }
    return v;
}

} // namespace

TMDFeW::TMDFeW(TMDFe& mdfe) : MDFe(mdfe) {
    Gerador.setGruposForaDoCaminho("|?xml version|MDFe xmlns|infMDFe versao|");
    Gerador.Opcoes.QuebraLinha = ";";
}

// Adds an alert naming the maximum, e.g. 51 loading municipalities give "...Máximo 50"; the excess
// elements have already been written.
void TMDFeW::alertaOcorrencias(std::string_view id, std::string_view tag, int maximo,
                               std::string_view descricao) {
    Gerador.wAlerta(id, tag, descricao,
                    "Número de ocorrências maior que o máximo permitido - Máximo " +
                        std::to_string(maximo));
}

// Writes the date-time with the UTC offset chosen from the issuer's UF code, for the 25-character
// fields of layout 3.00.
std::string TMDFeW::dataHoraComFuso(DateTime valor) const {
    return DateTimeWithOffset(valor, StateOfCodeExtended(MDFe.Ide.cUF));
}

bool TMDFeW::GerarXml() {
    auto& g = Gerador;
    g.ListaDeAlertas.clear();
    g.LayoutArquivoTXT.clear();
    g.ArquivoFormatoXML.clear();
    g.ArquivoFormatoTXT.clear();
    // Cleared first so that, if a later step throws, GerarXmlAposInfMDFe starts over instead of
    // rewinding to a position from an earlier run.
    aposInfMDFe_.reset();

    VersaoDF = DoubleToVersao(MDFe.infMDFe.versao);

    auto& ide = MDFe.Ide;
    // The tpEmis code enters the key as a number; a non-numeric code throws here, before any
    // element is written.
    chave_ = BuildAccessKey(ide.cUF, MDFe.emit.CNPJCPF, ide.modelo, ide.serie, ide.nMDF,
                            codigoNumerico(ToCode(ide.tpEmis)), ide.cMDF, ide.dhEmi);
    // The key's values are stored back into the model, so cDV and cMDF match what the key contains
    // and a later read sees what was written.
    MDFe.infMDFe.Id = "MDFe" + chave_;
    ide.cDV = KeyCheckDigit(chave_);
    ide.cMDF = KeyCode(chave_);

    // A protocol number marks the manifest as authorized: the output is then wrapped in mdfeProc,
    // and the protocol follows the closing MDFe.
    const bool autorizado = !MDFe.procMDFe.nProt.empty();
    const std::string versao = MDFe.infMDFe.VersaoStr();
    if (autorizado) {
        g.wGrupo("mdfeProc " + versao + " " + xmlns() + MDFe.procMDFe.AtributosConexao());
    }
    g.wGrupo("MDFe " + xmlns());
    g.wGrupo("infMDFe " + versao + " Id=\"" + MDFe.infMDFe.Id + "\"");
    gerarIde();
    gerarEmit();
    gerarInfModal();
    gerarInfDoc();
    // Insurance and the predominant product exist only from layout 3.00, as do the technical
    // contact, NFF and PAA groups below.
    if (v3()) {
        gerarSeg();
        gerarProdPred();
    }
    gerarTot();
    gerarLacres();
    gerarAutXML();
    gerarInfAdic();
    if (v3()) {
        gerarInfRespTec();
        GerarInfSolicNFF(g, MDFe.infSolicNFF);
        GerarInfPAA(g, MDFe.infPAA);
    }
    g.wGrupo("/infMDFe");
    // The position just after </infMDFe> is what GerarXmlAposInfMDFe returns to.
    aposInfMDFe_ = g.PosicaoAtual();
    return gerarAposInfMDFe();
}

// Without a saved position, the whole document is generated. Otherwise the output is cut back to
// the end of infMDFe and the supplement, signature and protocol are written again. The alert list
// is not cleared on this path, so earlier alerts still make it return false.
bool TMDFeW::GerarXmlAposInfMDFe() {
    if (!aposInfMDFe_) {
        return GerarXml();
    }
    Gerador.VoltarPara(*aposInfMDFe_);
    return gerarAposInfMDFe();
}

bool TMDFeW::gerarAposInfMDFe() {
    auto& g = Gerador;
    gerarInfMDFeSupl();
    gerarAssinatura();
    g.wGrupo("/MDFe");
    if (!MDFe.procMDFe.nProt.empty()) {
        g.wTexto(MDFe.procMDFe.XMLProtMDFe(MDFe.infMDFe.VersaoStr()));
        g.wGrupo("/mdfeProc");
    }
    // True only when no alert was raised during this generation or, through GerarXmlAposInfMDFe,
    // the one before.
    return g.ListaDeAlertas.empty();
}

void TMDFeW::gerarIde() {
    auto& g = Gerador;
    const auto& ide = MDFe.Ide;
    g.wGrupo("ide", "#004");
    g.wCampo(tcInt, "#005", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
    // The code is written even when invalid; the alert only marks it, and the same holds for each
    // check below.
    if (!IsValidStateCode(ide.cUF)) {
        g.wAlerta("#005", "cUF", "Código do UF (Unidade da Federação)", kInvalido);
    }
    g.wCampo(tcStr, "#006", "tpAmb", 1, 1, 1, ToCode(ide.tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "#007", "tpEmit", 1, 1, 1, ToCode(ide.tpEmit), "Tipo do Emitente");
    // tpTransp is optional: it is omitted for layout 1.00 and when no carrier type is chosen.
    if (v3() && ide.tpTransp != TTransportadorMDFe::ttNenhum) {
        g.wCampo(tcStr, "#007", "tpTransp", 1, 1, 0, ToCode(ide.tpTransp), "Tipo de Transportador");
    }
    g.wCampo(tcInt, "#008", "mod", 2, 2, 1, ide.modelo, "Modelo");
    g.wCampo(tcInt, "#009", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
    g.wCampo(tcInt, "#010", "nMDF", 1, 9, 1, ide.nMDF, "Número do Manifesto");
    // The code is cut from the access key: cUF (2), year-month (4), CNPJ (14), model (2), series
    // (3), number (9) and emission form (1) take the first 35 characters, and the next 8 are the
    // code.
    g.wCampo(tcStr, "#011", "cMDF", 8, 8, 1, chave_.substr(35, 8),
             "Código numérico que compõe a Chave de Acesso");
    g.wCampo(tcInt, "#012", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    g.wCampo(tcStr, "#013", "modal", 1, 1, 1, ToCode(ide.modal), "Tipo de Modal");
    if (v3()) {
        // 25 characters: the 19 of the date-time plus a 6-character offset such as -03:00.
        g.wCampo(tcStr, "#014", "dhEmi", 25, 25, 1, dataHoraComFuso(ide.dhEmi), "Data de emissão");
    } else {
        g.wCampo(tcDatHor, "#014", "dhEmi", 19, 19, 1, ide.dhEmi, "Data de emissão");
    }
    g.wCampo(tcStr, "#015", "tpEmis", 1, 1, 1, ToCode(ide.tpEmis), "Forma de Emissão do DF-e");
    // The MDF-e knows only these forms and process; the shared tables hold more.
    if (v3() && ide.tpEmis != TpcnTipoEmissao::teNormal &&
        ide.tpEmis != TpcnTipoEmissao::teContingencia &&
        ide.tpEmis != TpcnTipoEmissao::teRegimeEspecialNFF) {
        g.wAlerta("#015", "tpEmis", "Forma de Emissão do DF-e", kInvalido);
    }
    g.wCampo(tcStr, "#016", "procEmi", 1, 1, 1, ToCode(ide.procEmi),
             "Processo de emissão do DF-e");
    if (v3() && ide.procEmi != TpcnProcessoEmissao::peAplicativoContribuinte) {
        g.wAlerta("#016", "procEmi", "Processo de emissão do DF-e", kInvalido);
    }
    g.wCampo(tcStr, "#017", "verProc", 1, 20, 1, ide.verProc,
             "Versão do Processo de emissão do DF-e");
    g.wCampo(tcStr, "#018", "UFIni", 2, 2, 1, ide.UFIni, "Sigla da UF");
    if (!IsValidStateAbbrev(ide.UFIni)) {
        g.wAlerta("#018", "UFIni", "Sigla da UF", kInvalido);
    }
    g.wCampo(tcStr, "#019", "UFFim", 2, 2, 1, ide.UFFim, "Sigla da UF");
    if (!IsValidStateAbbrev(ide.UFFim)) {
        g.wAlerta("#019", "UFFim", "Sigla da UF", kInvalido);
    }
    for (const auto& mun : ide.infMunCarrega) {
        g.wGrupo("infMunCarrega", "#020");
        g.wCampo(tcInt, "#021", "cMunCarrega", 7, 7, 1, mun.cMunCarrega,
                 "Código do Município de Carregamento");
        g.wCampo(tcStr, "#022", "xMunCarrega", 2, 60, 1, mun.xMunCarrega,
                 "Nome do Município de Carregamento");
        g.wGrupo("/infMunCarrega");
    }
    // The limit is checked after the loop, so all municipalities are written and only an alert
    // marks the excess; the same pattern follows for routes, seals, authorized parties and
    // insurance.
    if (ide.infMunCarrega.Count() > 50) {
        alertaOcorrencias("#020", "infMunCarrega", 50);
    }
    for (const auto& per : ide.infPercurso) {
        g.wGrupo("infPercurso", "#023");
        g.wCampo(tcStr, "#024", "UFPer", 2, 2, 1, per.UFPer, "Sigla da UF do percurso do veículo");
        g.wGrupo("/infPercurso");
    }
    if (ide.infPercurso.Count() > 25) {
        alertaOcorrencias("#023", "infPercurso", 25);
    }
    // The start of the trip is optional: a date-time whose milliseconds() is not positive, such as
    // the zero date-time, writes nothing.
    if (ide.dhIniViagem.milliseconds() > 0) {
        if (v3()) {
            g.wCampo(tcStr, "#024a", "dhIniViagem", 25, 25, 0, dataHoraComFuso(ide.dhIniViagem),
                     "Data e Hora previstas de Inicio da Viagem");
        } else {
            g.wCampo(tcDatHor, "#024a", "dhIniViagem", 19, 19, 0, ide.dhIniViagem,
                     "Data e Hora previstas de Inicio da Viagem");
        }
    }
    if (MDFe.infMDFe.versao >= 3) {
        // Both indicators are written only when set to Sim; Não writes nothing.
        if (ide.indCanalVerde == TIndicador::tiSim) {
            g.wCampo(tcStr, "#027", "indCanalVerde", 1, 1, 0, ToCode(ide.indCanalVerde),
                     "Indicador de Canal Verde");
        }
        if (ide.indCarregaPosterior == TIndicador::tiSim) {
            g.wCampo(tcStr, "#028", "indCarregaPosterior", 1, 1, 0,
                     ToCode(ide.indCarregaPosterior), "Indicador de Carregamento Posterior");
        }
    }
    g.wGrupo("/ide");
}

void TMDFeW::gerarEmit() {
    auto& g = Gerador;
    const auto& emit = MDFe.emit;
    const auto& ender = emit.enderEmit;
    g.wGrupo("emit", "#025");
    g.wCampoCNPJCPF("#026", "026a", emit.CNPJCPF, true, true);
    // An issuer without state registration omits the element (the layout has no empty IE).
    const std::string ie = DigitsOnly(emit.IE);
    if (!ie.empty()) {
        g.wCampo(tcStr, "#027", "IE", 2, 14, 1, ie, "Inscrição Estadual");
    }
    g.wCampo(tcStr, "#028", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
    g.wCampo(tcStr, "#029", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");

    // Municipality of the issuer, completed from the table when asked to.
    int cMun = ender.cMun;
    // Local copies: normalization changes only what is written, never the model's address.
    std::string xMun = ender.xMun;
    const std::string uf = ender.UF;
    if (Opcoes.NormatizarMunicipios) {
        // A table set in Municipios takes precedence. Otherwise the table read from
        // PathArquivoMunicipios is kept in tabelaArquivo_ and rebuilt only when that path changes.
        std::shared_ptr<const ConsultaMunicipios> tabela = Municipios;
        if (!tabela) {
            if (!tabelaArquivo_ || pastaTabela_ != Opcoes.PathArquivoMunicipios) {
                tabelaArquivo_ = std::make_shared<TabelaMunicipiosIbge>(Opcoes.PathArquivoMunicipios);
                pastaTabela_ = Opcoes.PathArquivoMunicipios;
            }
            tabela = tabelaArquivo_;
        }
        // Only one direction runs. Example: cMun 0 with xMun "CURITIBA" and UF "PR" looks the code
        // up by name, and a filled code with an empty name looks the name up. A name "EXTERIOR"
        // skips the first lookup and the code 9999999 skips the second.
        if (cMun == 0 && xMun != "EXTERIOR") {
            cMun = tabela->CodigoPorNome(xMun, uf);
        } else if (xMun.empty() && cMun != 9999999) {
            xMun = tabela->NomePorCodigo(cMun);
        }
    }

    g.wGrupo("enderEmit", "#030");
    g.wCampo(tcStr, "#031", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
    g.wCampo(tcStr, "#032", "nro", 1, 60, 1, ender.nro, "Número");
    g.wCampo(tcStr, "#033", "xCpl", 1, 60, 0, ender.xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, "#034", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
    g.wCampo(tcInt, "#035", "cMun", 7, 7, 1, cMun, "Código do Município");
    if (!IsValidMunicipalityCode(ender.cMun)) {
        g.wAlerta("#035", "cMun", "Código do Município", kInvalido);
    }
    g.wCampo(tcStr, "#036", "xMun", 1, 60, 1, xMun, "Nome do Município");
    g.wCampo(tcInt, "#037", "CEP", 8, 8, 0, ender.CEP, "CEP");
    g.wCampo(tcStr, "#038", "UF", 2, 2, 1, uf, "Sigla da UF");
    if (!IsValidStateAbbrev(uf)) {
        g.wAlerta("#038", "UF", "Sigla da UF", kInvalido);
    }
    // Only the digits of the phone are written, e.g. "(41) 3333-4444" becomes 4133334444.
    g.wCampo(tcStr, "#039", "fone", 7, 12, 0, DigitsOnly(ender.fone), "Telefone");
    g.wCampo(tcStr, "#040", "email", 1, 60, 0, ender.email, "Endereço de Email");
    g.wGrupo("/enderEmit");
    g.wGrupo("/emit");
}

void TMDFeW::gerarInfModal() {
    auto& g = Gerador;
    // The version attribute depends on both the layout and the modal. The switch then writes the
    // matching modal group, and a modal outside the four cases leaves infModal empty.
    g.wGrupo("infModal versaoModal=\"" + VersaoModalToStr(VersaoDF, MDFe.Ide.modal) + "\"", "#041");
    switch (MDFe.Ide.modal) {
    case TModalMDFe::moRodoviario:
        gerarRodo();
        break;
    case TModalMDFe::moAereo:
        gerarAereo();
        break;
    case TModalMDFe::moAquaviario:
        gerarAquav();
        break;
    case TModalMDFe::moFerroviario:
        gerarFerrov();
        break;
    }
    g.wGrupo("/infModal");
}

void TMDFeW::gerarSeg() {
    auto& g = Gerador;
    const auto tpEmit = MDFe.Ide.tpEmit;
    for (const auto& seg : MDFe.seg) {
        g.wGrupo("seg", "#118");
        g.wGrupo("infResp", "#119");
        g.wCampo(tcStr, "#120", "respSeg", 1, 1, 1, ToCode(seg.respSeg), "Responsável pelo Seguro");
        // The responsible party's document is written only when the service taker holds the
        // insurance.
        if (seg.respSeg == TRspSegMDFe::rsTomadorServico) {
            g.wCampoCNPJCPF("#121", "#122", seg.CNPJCPF, false, true);
        }
        g.wGrupo("/infResp");
        // Carrier issuers always write infSeg, even with empty fields; other issuers write it only
        // when both insurer name and CNPJ are given.
        if (tpEmit == TTpEmitenteMDFe::teTransportadora ||
            tpEmit == TTpEmitenteMDFe::teTranspCTeGlobalizado ||
            (!seg.xSeg.empty() && !seg.CNPJ.empty())) {
            g.wGrupo("infSeg", "#123");
            g.wCampo(tcStr, "#124", "xSeg", 1, 30, 1, seg.xSeg, "Nome da Seguradora");
            g.wCampoCNPJ("#125", seg.CNPJ, 1058, true);
            g.wGrupo("/infSeg");
        }
        g.wCampo(tcStr, "#126", "nApol", 1, 20, 0, seg.nApol, "Número da Apólice");
        for (const auto& aver : seg.aver) {
            g.wCampo(tcStr, "#127", "nAver", 1, 40, 0, aver.nAver, "Número da Averbação");
        }
        if (seg.aver.Count() > 990) {
            alertaOcorrencias("#369", "nAver", 990);
        }
        g.wGrupo("/seg");
    }
    if (MDFe.seg.Count() > 990) {
        alertaOcorrencias("#118", "seg", 990, "Informações de seguro da carga");
    }
}

void TMDFeW::gerarProdPred() {
    auto& g = Gerador;
    const auto& p = MDFe.prodPred;
    // No predominant-product group is written without a description.
    if (p.xProd.empty()) {
        return;
    }
    g.wGrupo("prodPred", "#");
    g.wCampo(tcStr, "#", "tpCarga", 2, 2, 1, ToCode(p.tpCarga), "Tipo de Carga");
    g.wCampo(tcStr, "#", "xProd", 1, 120, 1, p.xProd, "Descrição do Produto ou Serviço");
    g.wCampo(tcStr, "#", "cEAN", 0, 14, 0, p.cEAN, "Código de Barra do Item");
    g.wCampo(tcStr, "#", "NCM", 2, 8, 0, p.NCM, "Código NCM");
    // The layout requires both places once the group is written.
    if (p.infLocalCarrega.Informado() && p.infLocalDescarrega.Informado()) {
        g.wGrupo("infLotacao", "#");
        for (const auto& [tag, local] : {std::pair<const char*, const TinfLocal*>{
                                              "infLocalCarrega", &p.infLocalCarrega},
                                          {"infLocalDescarrega", &p.infLocalDescarrega}}) {
            g.wGrupo(tag, "#");
            // A CEP takes precedence over coordinates; a place with neither is written as a group
            // with no child.
            if (local->CEP > 0) {
                g.wCampo(tcInt, "#", "CEP", 8, 8, 1, local->CEP, "CEP");
            } else if (!local->latitude.isZero() || !local->longitude.isZero()) {
                g.wCampo(tcDe6, "#", "latitude", 1, 10, 1, local->latitude, "Latitude");
                g.wCampo(tcDe6, "#", "longitude", 1, 11, 1, local->longitude, "Longitude");
            }
            g.wGrupo(std::string("/") + tag);
        }
        g.wGrupo("/infLotacao");
    }
    g.wGrupo("/prodPred");
}

void TMDFeW::gerarTot() {
    auto& g = Gerador;
    const auto& t = MDFe.tot;
    g.wGrupo("tot", "#068");
    // Layout 3.00 counts up to 6 digits (a manifest may carry 20,000 CT-e); 1.00 up to 4.
    const int digitos = v3() ? 6 : 4;
    g.wCampo(tcInt, "#069", "qCTe", 1, digitos, 0, t.qCTe,
             "Quantidade total de CTe relacionados no Manifesto");
    // Paper CT and NF counts exist only in layout 1.00.
    if (!v3()) {
        g.wCampo(tcInt, "#070", "qCT", 1, 4, 0, t.qCT,
                 "Quantidade total de CT relacionados no Manifesto");
    }
    g.wCampo(tcInt, "#071", "qNFe", 1, digitos, 0, t.qNFe,
             "Quantidade total de NFe relacionados no Manifesto");
    if (!v3()) {
        g.wCampo(tcInt, "#072", "qNF", 1, 4, 0, t.qNF,
                 "Quantidade total de NF relacionados no Manifesto");
    }
    g.wCampo(tcInt, "#072", "qMDFe", 1, digitos, 0, t.qMDFe,
             "Quantidade total de NF relacionados no Manifesto");
    g.wCampo(tcDe2, "#073", "vCarga", 1, 15, 1, t.vCarga, "Valor do documento");
    g.wCampo(tcStr, "#074", "cUnid", 2, 2, 1, ToCode(t.cUnid), "Código da unidade de medida");
    // The manifest's weight is in kilograms or tonnes only.
    if (v3() && t.cUnid != TUnidMed::uKG && t.cUnid != TUnidMed::uTON) {
        g.wAlerta("#074", "cUnid", "Código da unidade de medida", kInvalido);
    }
    g.wCampo(tcDe4, "#075", "qCarga", 1, 15, 1, t.qCarga,
             "Peso Bruto Total da Carga / Mercadoria Transportada");
    g.wGrupo("/tot");
}

void TMDFeW::gerarLacres() {
    auto& g = Gerador;
    for (const auto& lacre : MDFe.lacres) {
        g.wGrupo("lacres", "#076");
        g.wCampo(tcStr, "#077", "nLacre", 1, 60, 1, lacre.nLacre, "Número dos Lacres");
        g.wGrupo("/lacres");
    }
    if (MDFe.lacres.Count() > 990) {
        alertaOcorrencias("#076", "lacres", 990, "Grupo de lacres");
    }
}

void TMDFeW::gerarAutXML() {
    auto& g = Gerador;
    for (const auto& aut : MDFe.autXML) {
        g.wGrupo("autXML", "#140");
        g.wCampoCNPJCPF("#141", "#142", aut.CNPJCPF, true, true);
        g.wGrupo("/autXML");
    }
    if (MDFe.autXML.Count() > 10) {
        alertaOcorrencias("#140", "autXML", 10);
    }
}

void TMDFeW::gerarInfAdic() {
    auto& g = Gerador;
    const auto& a = MDFe.infAdic;
    // infAdic is omitted when both texts are empty.
    if (a.infAdFisco.empty() && a.infCpl.empty()) {
        return;
    }
    g.wGrupo("infAdic", "#078");
    g.wCampo(tcStr, "#079", "infAdFisco", 1, 2000, 0, a.infAdFisco,
             "Informações adicionais de interesse do Fisco");
    g.wCampo(tcStr, "#080", "infCpl", 1, 2000, 0, a.infCpl,
             "Informações complementares de interesse do contribuinte");
    g.wGrupo("/infAdic");
}

void TMDFeW::gerarInfRespTec() {
    auto& g = Gerador;
    const auto& r = MDFe.infRespTec;
    // Without a CNPJ, no technical-contact group is written.
    if (r.CNPJ.empty()) {
        return;
    }
    g.wGrupo("infRespTec", "#081");
    g.wCampoCNPJ("#82", r.CNPJ, 1058, true);
    g.wCampo(tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome do Contato");
    g.wCampo(tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de Email");
    g.wCampo(tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
    // The CSRT part needs both its id and its secret. The hash is taken over the secret followed
    // by the access key; a SHA-1 digest is 20 bytes, which Base64 turns into the 28 characters the
    // field demands.
    if (IdCSRT != 0 && !CSRT.empty()) {
        g.wCampo(tcInt, "#086", "idCSRT", 3, 3, 1, IdCSRT,
                 "Identificador CSRT - Código de Segurança do Responsável Técnico");
        if (HashSha1Base64) {
            g.wCampo(tcStr, "#087", "hashCSRT", 28, 28, 1, HashSha1Base64(CSRT + chave_),
                     "Hash do CSRT - Código de Segurança do Responsável Técnico");
        } else {
            // Without a hash function, the alert replaces the element and the result turns false.
            g.wAlerta("#087", "hashCSRT", "Hash do CSRT - Código de Segurança do Responsável Técnico",
                      "Função de hash não configurada");
        }
    }
    g.wGrupo("/infRespTec");
}

void TMDFeW::gerarInfMDFeSupl() {
    auto& g = Gerador;
    const auto& qr = MDFe.infMDFeSupl.qrCodMDFe;
    // The supplement group appears only when a QR-code text is set.
    if (qr.empty()) {
        return;
    }
    g.wGrupo("infMDFeSupl");
    // A QR-code address goes in a CDATA section. A text that could end the section or open an
    // element ("]]>", "<") is escaped instead, so no text can turn into markup.
    const bool cdata = qr.find("]]>") == std::string::npos && qr.find('<') == std::string::npos;
    g.wCampo(tcStr, "#196", "qrCodMDFe", 50, 1000, 1,
             cdata ? "<![CDATA[" + qr + "]]>" : EscapeXml(qr),
             "Texto com o QR-Code impresso no DAMDFE", false);
    g.wGrupo("/infMDFeSupl");
}

void TMDFeW::gerarAssinatura() {
    auto& s = MDFe.signature;
    // Records which signature parts are filled: digest, signature value and certificate.
    const bool valores[] = {!s.DigestValue.empty(), !s.SignatureValue.empty(),
                            !s.X509Certificate.empty()};
    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
    case TpcnTagAssinatura::taNunca:
        break;
    case TpcnTagAssinatura::taSempre:
        gerar = true;
        break;
    case TpcnTagAssinatura::taSomenteSeAssinada:
        // Only-if-signed needs all three parts and only-for-unsigned needs none of them, so a
        // partly filled signature is written under neither option.
        gerar = valores[0] && valores[1] && valores[2];
        break;
    case TpcnTagAssinatura::taSomenteParaNaoAssinada:
        gerar = !valores[0] && !valores[1] && !valores[2];
        break;
    }
    if (!gerar) {
        return;
    }
    // The reference is the Id itself: an alphanumeric CNPJ puts letters in the key.
    s.URI = "#" + MDFe.infMDFe.Id;
    // The signature is generated by its own writer, with the same indentation, and its XML is
    // copied into this output as text.
    s.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    s.GerarXML();
    Gerador.wTexto(s.Gerador.ArquivoFormatoXML);
}

} // namespace varmet::mdfe
