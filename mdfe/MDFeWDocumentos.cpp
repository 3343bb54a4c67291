// Documents carried by the MDF-e writer (infDoc): CT-e, NF-e and MDF-e keys (and the paper CT
// and NF of layout 1.00) per unloading municipality, with their units, seals and dangerous goods.
#include "mdfe/MDFeW.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/TextoXml.h"

namespace varmet::mdfe {

using enum TpcnTipoCampo;

// Writes the 44-character access key of a referenced document. The field type comes from the
// normalized value. A key made only of digits goes as tcEsp, and one holding any letter goes as
// tcStr so its letters are kept. An empty value is still passed to the generator with occurrence
// 1, but it skips the validity check here, so the alert below is only for a non-empty key that
// IsValidAccessKey rejects.
void TMDFeW::gerarChave(std::string_view id, std::string_view tag, std::string_view chave,
                        std::string_view descricao) {
    auto& g = Gerador;
    // Keys of documents issued under an alphanumeric CNPJ carry letters; they are kept.
    const std::string valor = NormalizeAccessKey(chave);
    // Example: a normalized key with one letter among its 44 characters gives letras true and
    // tcStr. Forty-four digits give false and tcEsp, and so does an empty value, because of the
    // empty() test.
    const bool letras = !valor.empty() && !AllDigits(valor);
    g.wCampo(letras ? tcStr : tcEsp, id, tag, 44, 44, 1, valor, descricao);
    if (!valor.empty() && !IsValidAccessKey(valor)) {
        g.wAlerta(id, tag, "Chave de acesso das NF-e referenciadas", "Conteúdo inválido");
    }
}

// Writes one infUnidTransp per unit, and an empty collection writes nothing. Inside each unit come
// its seals, then its cargo units, each with its own seals and qtdRat. The unit's own qtdRat is
// written only after all its cargo units, so qtdRat is the last element of both groups.
void TMDFeW::gerarUnidadesTransporte(const TinfUnidTranspCTeCollection& unidades) {
    auto& g = Gerador;
    for (const auto& u : unidades) {
        g.wGrupo("infUnidTransp", "#051");
        g.wCampo(tcStr, "#052", "tpUnidTransp", 1, 1, 1, ToCode(u.tpUnidTransp),
                 "Tipo de Unidade de Transporte");
        g.wCampo(tcStr, "#053", "idUnidTransp", 1, 20, 1, u.idUnidTransp,
                 "Identificação da Unidade de Transporte");
        for (const auto& l : u.lacUnidTransp) {
            g.wGrupo("lacUnidTransp", "#054");
            g.wCampo(tcStr, "#055", "nLacre", 1, 20, 1, l.nLacre, "Número dos Lacres");
            g.wGrupo("/lacUnidTransp");
        }
        for (const auto& c : u.infUnidCarga) {
            g.wGrupo("infUnidCarga", "#056");
            g.wCampo(tcStr, "#057", "tpUnidCarga", 1, 1, 1, ToCode(c.tpUnidCarga),
                     "Tipo de Unidade de Carga");
            g.wCampo(tcStr, "#058", "idUnidCarga", 1, 20, 1, c.idUnidCarga,
                     "Identificação da Unidade de Carga");
            for (const auto& l : c.lacUnidCarga) {
                g.wGrupo("lacUnidCarga", "#059");
                g.wCampo(tcStr, "#060", "nLacre", 1, 20, 1, l.nLacre, "Número dos Lacres");
                g.wGrupo("/lacUnidCarga");
            }
            // Optional (occurrence 0), up to 5 characters with two decimals. The transport unit's
            // qtdRat below follows the same rule.
            g.wCampo(tcDe2, "#061", "qtdRat", 1, 5, 0, c.qtdRat, "Quantidade Rateada");
            g.wGrupo("/infUnidCarga");
        }
        g.wCampo(tcDe2, "#062", "qtdRat", 1, 5, 0, u.qtdRat, "Quantidade Rateada");
        g.wGrupo("/infUnidTransp");
    }
}

// Writes every dangerous-goods item. Only nONU and qTotProd are required. All items are written
// even beyond 990; the count is checked afterwards and only adds an alert, filed under the id the
// caller passes in idContagem.
void TMDFeW::gerarPerigosos(const TPeriCTeCollection& peri, std::string_view idContagem) {
    auto& g = Gerador;
    for (const auto& p : peri) {
        g.wGrupo("peri", "#89");
        g.wCampo(tcStr, "#90", "nONU", 1, 4, 1, p.nONU, "Número ONU/UN");
        g.wCampo(tcStr, "#91", "xNomeAE", 1, 150, 0, p.xNomeAE,
                 "Nome apropriado para embarque do produto");
        g.wCampo(tcStr, "#92", "xClaRisco", 1, 40, 0, p.xClaRisco, "Classe e Risco secundário");
        g.wCampo(tcStr, "#93", "grEmb", 1, 6, 0, p.grEmb, "Grupo de Embalagem");
        g.wCampo(tcStr, "#94", "qTotProd", 1, 20, 1, p.qTotProd, "Quantidade total por produto");
        g.wCampo(tcStr, "#95", "qVolTipo", 1, 60, 0, p.qVolTipo, "Quantidade e tipo de volumes");
        g.wGrupo("/peri");
    }
    if (peri.Count() > 990) {
        alertaOcorrencias(idContagem, "peri", 990);
    }
}

// Writes the partial-delivery data of a CT-e, but only when the indicator is Sim or at least one
// delivered NF-e is listed. When NF-e are listed, the indicator is written as Sim whatever the
// model holds. With the indicator Sim and no NF-e, only the indicator is written, followed by the
// "Nenhum valor informado" alert.
void TMDFeW::gerarPrestacaoParcial(const TinfCTeCollectionItem& cte) {
    auto& g = Gerador;
    // Neither the indicator nor any NF-e: nothing is written and no alert is raised.
    if (cte.indPrestacaoParcial != TIndicador::tiSim && cte.infNFePrestParcial.Empty()) {
        return;
    }
    // The indicator comes with the NF-e delivered, at least one.
    g.wCampo(tcStr, "#", "indPrestacaoParcial", 1, 1, 1, ToCode(TIndicador::tiSim),
             "Indicador de Prestação parcial");
    for (const auto& nfe : cte.infNFePrestParcial) {
        g.wGrupo("infNFePrestParcial", "#");
        gerarChave("#", "chNFe", nfe.chNFe, "Nota Fiscal Eletrônica");
        g.wGrupo("/infNFePrestParcial");
    }
    if (cte.infNFePrestParcial.Empty()) {
        g.wAlerta("#", "infNFePrestParcial", "NF-e entregues da prestação parcial",
                  "Nenhum valor informado");
    }
}

// Writes infDoc with one infMunDescarga per unloading municipality. The documents under each
// municipality depend on tpEmit. A transportadora writes CT-e keys, plus paper CT in 1.00.
// Own-cargo and global CT-e emitters write NF-e keys, plus paper NF in 1.00. Any other emitter
// type writes no CT-e or NF-e here. Separately, the water modal adds MDF-e keys whatever the
// emitter type. Every occurrence limit is checked after its items are written and only raises an
// alert.
void TMDFeW::gerarInfDoc() {
    auto& g = Gerador;
    const auto& ide = MDFe.Ide;
    const bool transportadora = ide.tpEmit == TTpEmitenteMDFe::teTransportadora;
    const auto& municipios = MDFe.infDoc.infMunDescarga;
    g.wGrupo("infDoc", "#040");
    for (const auto& mun : municipios) {
        g.wGrupo("infMunDescarga", "#045");
        g.wCampo(tcInt, "#046", "cMunDescarga", 7, 7, 1, mun.cMunDescarga, "Código do Município");
        // The code is written first and checked afterwards, so an invalid code still appears in
        // the XML next to its alert.
        if (!IsValidMunicipalityCode(mun.cMunDescarga)) {
            g.wAlerta("#045", "cMunDescarga", "Código do Município", "Conteúdo inválido");
        }
        g.wCampo(tcStr, "#046", "xMunDescarga", 2, 60, 1, mun.xMunDescarga, "Nome do Município");
        if (transportadora) {
            for (const auto& cte : mun.infCTe) {
                g.wGrupo("infCTe", "#048");
                gerarChave("#049", "chCTe", cte.chCTe, "Chave de acesso do CT-e referenciado");
                g.wCampo(tcStr, "#050", "SegCodBarra", 36, 36, 0, cte.SegCodBarra,
                         "Segundo código de barras");
                // indReentrega exists only in layout 3.00 and is left out of 1.00 output.
                if (v3()) {
                    g.wCampo(tcStr, "#050", "indReentrega", 1, 1, 0, cte.indReentrega,
                             "Indicador de reentrega");
                }
                gerarUnidadesTransporte(cte.infUnidTransp);
                if (v3()) {
                    gerarPerigosos(cte.peri, "#89");
                    const auto& parcial = cte.infEntregaParcial;
                    // Only the air modal carries infEntregaParcial, and only when at least one
                    // quantity is non-zero. With qtdTotal 10 and qtdParcial 0, the group is
                    // written with both fields, and the zero goes out as a required tcDe4 value.
                    if (ide.modal == TModalMDFe::moAereo &&
                        (!parcial.qtdTotal.isZero() || !parcial.qtdParcial.isZero())) {
                        g.wGrupo("infEntregaParcial", "#96");
                        g.wCampo(tcDe4, "#97", "qtdTotal", 1, 15, 1, parcial.qtdTotal,
                                 "Quantidade Total");
                        g.wCampo(tcDe4, "#98", "qtdParcial", 1, 15, 1, parcial.qtdParcial,
                                 "Quantidade Parcial");
                        g.wGrupo("/infEntregaParcial");
                    }
                    gerarPrestacaoParcial(cte);
                }
                g.wGrupo("/infCTe");
            }
            // The 10000 limit is counted per municipality, not over all municipalities together.
            // The paper-document limits below work the same way.
            if (mun.infCTe.Count() > 10000) {
                alertaOcorrencias("#048", "infCTe", 10000);
            }
            // Paper CT documents belong to layout 1.00 only.
            if (!v3()) {
                // Each paper CT carries its own transport units through the same routine the CT-e
                // uses.
                for (const auto& ct : mun.infCT) {
                    g.wGrupo("infCT", "#051");
                    g.wCampo(tcStr, "#052", "nCT", 1, 20, 1, ct.nCT, "Número do CT");
                    g.wCampo(tcInt, "#053", "serie", 1, 3, 1, ct.serie, "Série do Documento Fiscal");
                    g.wCampo(tcInt, "#054", "subser", 1, 2, 1, ct.subser, "Subsérie do CT");
                    g.wCampo(tcDat, "#055", "dEmi", 10, 10, 1, ct.dEmi, "Data de emissão");
                    g.wCampo(tcDe2, "#056", "vCarga", 1, 15, 1, ct.vCarga, "Valor do documento");
                    gerarUnidadesTransporte(ct.infUnidTransp);
                    g.wGrupo("/infCT");
                }
                if (mun.infCT.Count() > 10000) {
                    alertaOcorrencias("#051", "infCT", 10000);
                }
            }
        } else if (ide.tpEmit == TTpEmitenteMDFe::teTranspCargaPropria ||
                   ide.tpEmit == TTpEmitenteMDFe::teTranspCTeGlobalizado) {
            // Reached only for own-cargo or global CT-e emitters. Each NF-e follows the CT-e
            // pattern, minus the partial-delivery groups.
            for (const auto& nfe : mun.infNFe) {
                g.wGrupo("infNFe", "#057");
                gerarChave("#058", "chNFe", nfe.chNFe, "Chave de acesso das NF-e referenciadas");
                g.wCampo(tcStr, "#059", "SegCodBarra", 36, 36, 0, nfe.SegCodBarra,
                         "Segundo código de barras");
                if (v3()) {
                    g.wCampo(tcStr, "#050", "indReentrega", 1, 1, 0, nfe.indReentrega,
                             "Indicador de reentrega");
                }
                gerarUnidadesTransporte(nfe.infUnidTransp);
                if (v3()) {
                    gerarPerigosos(nfe.peri, "#369");
                }
                g.wGrupo("/infNFe");
            }
            if (mun.infNFe.Count() > 10000) {
                alertaOcorrencias("#057", "infNFe", 10000);
            }
            // Paper NF documents belong to layout 1.00 only.
            if (!v3()) {
                for (const auto& nf : mun.infNF) {
                    g.wGrupo("infNF", "#060");
                    g.wCampoCNPJ("#061", nf.CNPJ, 1058, true);
                    g.wCampo(tcStr, "#062", "UF", 2, 2, 1, nf.UF, "Inscrição Estadual");
                    // nNF is numeric in the model and is turned into decimal text without padding,
                    // so the 1 to 20 length check applies to that text. For example, 123 is
                    // written as "123".
                    g.wCampo(tcStr, "#063", "nNF", 1, 20, 1, std::to_string(nf.nNF),
                             "Número do Documento Fiscal");
                    g.wCampo(tcInt, "#064", "serie", 1, 3, 1, nf.serie, "Série do Documento Fiscal");
                    g.wCampo(tcDat, "#065", "dEmi", 10, 10, 1, nf.dEmi, "Data de emissão");
                    g.wCampo(tcDe2, "#066", "vNF", 1, 15, 1, nf.vNF, "Valor do documento");
                    g.wCampo(tcInt, "#067", "PIN", 2, 9, 0, nf.PIN, "PIN SUFRAMA");
                    gerarUnidadesTransporte(nf.infUnidTransp);
                    g.wGrupo("/infNF");
                }
                if (mun.infNF.Count() > 10000) {
                    alertaOcorrencias("#060", "infNF", 10000);
                }
            }
        }
        // Checked after the emitter branches and independent of them. Both emitter types get the
        // transported MDF-e here when the modal is aquaviário.
        if (ide.modal == TModalMDFe::moAquaviario) {
            for (const auto& m : mun.infMDFeTransp) {
                g.wGrupo("infMDFeTransp", "#057");
                gerarChave("#058", "chMDFe", m.chMDFe, "Chave de acesso das NF-e referenciadas");
                if (v3()) {
                    g.wCampo(tcStr, "#050", "indReentrega", 1, 1, 0, m.indReentrega,
                             "Indicador de reentrega");
                }
                gerarUnidadesTransporte(m.infUnidTransp);
                if (v3()) {
                    gerarPerigosos(m.peri, "#369");
                }
                g.wGrupo("/infMDFeTransp");
            }
            if (mun.infMDFeTransp.Count() > 10000) {
                alertaOcorrencias("#057", "infMDFeTransp", 10000);
            }
        }
        g.wGrupo("/infMunDescarga");
    }
    // The municipality limit of 1000 is checked only after all of them have been written inside
    // infDoc.
    if (municipios.Count() > 1000) {
        alertaOcorrencias("#045", "infMunDescarga", 1000);
    }
    g.wGrupo("/infDoc");
}

} // namespace varmet::mdfe
