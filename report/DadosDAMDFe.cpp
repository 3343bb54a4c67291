/*
 * Turns a manifest and the DAMDFE settings into the DadosDAMDFe texts that the layout paints.
 * MontarDadosDAMDFe fills the header, key and totals fields itself, then hands the same
 * DadosDAMDFe to the helpers: Protocolo for the protocol line, Rodoviario or Aquaviario by modal,
 * Documentos when the document list is enabled, and Mensagens for the footer banners. Each helper
 * only reads the manifest and writes its own fields, so the only order that matters is inside
 * Mensagens, where later checks overwrite earlier ones.
 */
#include "report/DadosDAMDFe.h"

#include "engine/TextoManifesto.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/CodigosMDFe.h"
#include "report/FormatosDAMDFe.h"

namespace varmet::report {

using namespace varmet::mdfe;

namespace {

// Builds the header lines in order: street with district and number, optional complement, city
// with UF and CEP, CNPJ/IE, phone, and site with e-mail. Only the complement line can be missing,
// so the result has five or six entries.
std::vector<std::string> Endereco(const Temit& e, const engine::TMotorMDFeDAMDFeClass& conf) {
    const auto& end = e.enderEmit;
    std::vector<std::string> linhas;
    std::string logradouro = end.xLgr;
    if (!end.xBairro.empty()) {
        logradouro += ", " + end.xBairro;
    }
    // A number of "0" is left out, so street "Rua A", district "Centro" and number "0" give "Rua
    // A, Centro".
    if (end.nro != "0") {
        logradouro += ", " + end.nro;
    }
    linhas.push_back(logradouro);
    if (!end.xCpl.empty()) {
        linhas.push_back(end.xCpl);
    }
    linhas.push_back(end.xMun + " - " + end.UF + "   CEP: " + FormatarCEP(end.CEP));
    linhas.push_back("CNPJ: " + FormatarCNPJouCPF(e.CNPJCPF) + "   IE: " + e.IE);
    linhas.push_back("TEL.: " + FormatarFoneDAMDFe(end.fone));
    linhas.push_back(conf.Site + "  " + conf.Email);
    return linhas;
}

// Road is the fallback: moRodoviario breaks out of the switch, and any value not listed also
// reaches the final return.
std::string Modal(TModalMDFe modal) {
    switch (modal) {
    case TModalMDFe::moAereo:
        return "MODAL AÉREO DE CARGA";
    case TModalMDFe::moAquaviario:
        return "MODAL AQUAVIÁRIO DE CARGA";
    case TModalMDFe::moFerroviario:
        return "MODAL FERROVIÁRIO DE CARGA";
    case TModalMDFe::moRodoviario:
        break;
    }
    return "MODAL RODOVIÁRIO DE CARGA";
}

// nProt + three blanks + the receipt time (omitted when not informed).
std::string ProtocoloAutorizacao(const TProcMDFe& p) {
    return p.nProt + "   " + FormatarDataHoraCurta(p.dhRecbto);
}

void Protocolo(const TMDFe& m, const engine::TMotorMDFeDAMDFeClass& conf, DadosDAMDFe& d) {
    // Only a contingency issue waits for its authorisation; the special NFF regime does not.
    if (m.Ide.tpEmis == TpcnTipoEmissao::teContingencia) {
        // A contingency manifest that already has nProt prints its authorisation like a normal
        // one; only without nProt does the notice appear and contingencia get set.
        if (!m.procMDFe.nProt.empty()) {
            d.protocolo = ProtocoloAutorizacao(m.procMDFe);
        } else {
            d.contingencia = true;
            d.protocolo = "EMISSÃO EM CONTINGÊNCIA. Obrigatória a autorização em 168 horas após "
                          "esta Emissão (" +
                          m.Ide.dhEmi.format("dd/mm/yyyy hh:nn") + ")";
        }
        return;
    }
    // Outside contingency a non-empty conf.Protocolo replaces the authorisation text taken from
    // procMDFe.
    d.protocolo = !conf.Protocolo.empty() ? conf.Protocolo : ProtocoloAutorizacao(m.procMDFe);
}

// The owner's RNTRC, else the manifest's (the agency group from layout 3.00 on).
std::string RNTRC(const TMDFe& m, const Tprop& prop) {
    if (!prop.RNTRC.empty()) {
        return prop.RNTRC;
    }
    // This fallback is manifest-wide, so every vehicle whose owner has no RNTRC shows the same
    // value.
    return m.infMDFe.versao >= 3 ? m.rodo.infANTT.RNTRC : m.rodo.RNTRC;
}

// Fills placas and rntrcs in step, traction vehicle first and then each trailer, so index i of
// both refers to the same vehicle; a traction unit with two trailers gives three entries in each.
// Drivers come only from the traction vehicle.
void Rodoviario(const TMDFe& m, DadosDAMDFe& d) {
    const auto& tracao = m.rodo.veicTracao;
    d.placas.push_back(FormatarPlaca(tracao.placa) + " - " + tracao.UF);
    d.rntrcs.push_back(RNTRC(m, tracao.prop));
    for (const auto& r : m.rodo.veicReboque) {
        d.placas.push_back(FormatarPlaca(r.placa) + " - " + r.UF);
        d.rntrcs.push_back(RNTRC(m, r.prop));
    }
    for (const auto& c : tracao.condutor) {
        d.condutores.emplace_back(FormatarCNPJouCPF(c.CPF), c.xNome);
    }
    // The vouchers in rodo.valePed are used when there is at least one; otherwise those under
    // infANTT, never both lists together.
    const auto& vales =
        m.rodo.valePed.disp.Count() > 0 ? m.rodo.valePed.disp : m.rodo.infANTT.valePed.disp;
    for (const auto& v : vales) {
        d.valesPedagio.push_back(
            {FormatarCNPJouCPF(v.CNPJPg), FormatarCNPJouCPF(v.CNPJForn), v.nCompra});
    }
    // The label is always set; the responsibility text comes from the first insurance item only,
    // even when several are listed.
    d.responsavelSeguro = "Responsável pelo Seguro - ";
    if (m.seg.Count() > 0) {
        d.responsavelSeguro += DescricaoRspSeg(m.seg.GetItem(0).respSeg);
    }
    for (const auto& s : m.seg) {
        d.seguros.emplace_back(s.xSeg, s.nApol);
    }
}

// Copies the vessel and its loading and unloading terminals as code and name pairs, in manifest
// order.
void Aquaviario(const TMDFe& m, DadosDAMDFe& d) {
    d.codigoEmbarcacao = m.aquav.cEmbar;
    d.nomeEmbarcacao = m.aquav.xEmbar;
    for (const auto& t : m.aquav.infTermCarreg) {
        d.terminaisCarregamento.emplace_back(t.cTermCarreg, t.xTermCarreg);
    }
    for (const auto& t : m.aquav.infTermDescarreg) {
        d.terminaisDescarregamento.emplace_back(t.cTermDescarreg, t.xTermDescarreg);
    }
}

// One entry per unloading municipality, its documents grouped by kind in the order CT-e, CT, NF-e,
// NF, MDF-e.
void Documentos(const TMDFe& m, DadosDAMDFe& d) {
    for (const auto& mun : m.infDoc.infMunDescarga) {
        MunicipioDescargaDAMDFe item;
        item.titulo = "Município de Descarregamento: " + mun.xMunDescarga + " ";
        for (const auto& c : mun.infCTe) {
            // Kind label plus blanks is always 14 characters ("CT-e" + 10, "CT" + 12, "MDF-e" +
            // 9), so keys and numbers start in the same column.
            item.documentos.push_back("CT-e" + std::string(10, ' ') + FormatAccessKey(c.chCTe));
        }
        for (const auto& c : mun.infCT) {
            // Paper CTs show the issuer's CNPJ/CPF, then series and number: serie 1 and nCT "55"
            // end in " - 1-55".
            item.documentos.push_back("CT" + std::string(12, ' ') +
                                      FormatarCNPJouCPF(m.emit.CNPJCPF) + " - " +
                                      std::to_string(c.serie) + "-" + c.nCT);
        }
        for (const auto& n : mun.infNFe) {
            item.documentos.push_back("NF-e" + std::string(10, ' ') + FormatAccessKey(n.chNFe));
        }
        for (const auto& n : mun.infNF) {
            item.documentos.push_back("NF" + std::string(12, ' ') + FormatarCNPJouCPF(n.CNPJ) +
                                      " - " + std::to_string(n.serie) + "-" +
                                      std::to_string(n.nNF));
        }
        for (const auto& t : mun.infMDFeTransp) {
            item.documentos.push_back("MDF-e" + std::string(9, ' ') + FormatAccessKey(t.chMDFe));
        }
        d.municipios.push_back(std::move(item));
    }
}

// The unsent case is checked first and returns at once, so a manifest with cStat below 1 shows
// only that text, not the homologation one.
void Mensagens(const TMDFe& m, const engine::TMotorMDFeDAMDFeClass& conf, DadosDAMDFe& d) {
    const int cStat = m.procMDFe.cStat;
    if (cStat < 1) {
        d.mensagem1 = "MDF-E NÃO ENVIADO PARA SEFAZ";
        return;
    }
    if (m.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao) {
        d.mensagem1 = "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    }
    // mensagem2 is overwritten by each later match: with cStat 100 and both Cancelada and
    // Encerrado set, "ENCERRADO" wins, and cStat 110 always ends as "DENEGADO".
    if (cStat == 101 || conf.Cancelada) {
        d.mensagem2 = "MDF-e CANCELADO";
    }
    // Authorised late (150) is authorised too.
    if ((cStat == 100 || cStat == 150) && conf.Encerrado) {
        d.mensagem2 = "MDF-e ENCERRADO";
    }
    if (cStat == 110) {
        d.mensagem2 = "MDF-e DENEGADO";
    }
}

} // namespace

DadosDAMDFe MontarDadosDAMDFe(const TMDFe& m, const engine::TMotorMDFeDAMDFeClass& conf,
                              const DateTime& agora) {
    DadosDAMDFe d;
    d.emitente = m.emit.xNome;
    d.endereco = Endereco(m.emit, conf);
    d.qrCode = engine::Aparado(m.infMDFeSupl.qrCodMDFe);
    d.modelo = m.Ide.modelo;
    d.serie = FormatarSerie(m.Ide.serie);
    d.numero = FormatarNumeroMilhar(m.Ide.nMDF);
    d.dataEmissao = FormatarDataHoraCurta(m.Ide.dhEmi);
    d.ufCarrega = m.Ide.UFIni;
    d.ufDescarga = m.Ide.UFFim;

    d.modal = Modal(m.Ide.modal);
    d.qtdeCTe = std::to_string(m.tot.qCTe);
    // When the totals count any MDF-e, the second counter shows MDF-e instead of NF-e, label and
    // value together.
    if (m.tot.qMDFe > 0) {
        d.rotuloQtdeNFe = "QTDE MDF-e";
        d.qtdeNFe = std::to_string(m.tot.qMDFe);
    } else {
        d.rotuloQtdeNFe = "QTDE NF-e";
        d.qtdeNFe = std::to_string(m.tot.qNFe);
    }
    d.rotuloPeso = m.tot.cUnid == TUnidMed::uTON ? "PESO TOTAL (Ton)" : "PESO TOTAL (Kg)";
    d.peso = FormatarPeso(m.tot.qCarga);
    // The key is what follows "MDFe" in the Id.
    d.chave = NormalizeAccessKey(m.infMDFe.Id);
    d.chaveFormatada = FormatAccessKey(d.chave);
    Protocolo(m, conf, d);

    // tipoModal is copied for every modal, but only road and water gather data here; air and rail
    // leave the modal vectors empty.
    d.tipoModal = m.Ide.modal;
    if (m.Ide.modal == TModalMDFe::moRodoviario) {
        Rodoviario(m, d);
    } else if (m.Ide.modal == TModalMDFe::moAquaviario) {
        Aquaviario(m, d);
    }

    // Documents are collected only when deRelacaoDFe is among the extra data to print; otherwise
    // municipios stays empty.
    d.relacaoDocumentos = conf.ImprimeDadosExtras.contains(engine::TDadoExtraMDFe::deRelacaoDFe);
    if (d.relacaoDocumentos) {
        Documentos(m, d);
    }

    d.observacao = QuebrarObservacao(m.infAdic.infCpl);
    Mensagens(m, conf, d);
    // Printed with hour and minute; the user and system parts are added only when configured.
    d.impressao = "DATA E HORA DA IMPRESSÃO: " + agora.format("dd/mm/yyyy hh:nn");
    if (!conf.Usuario.empty()) {
        d.impressao += "   USUÁRIO: " + conf.Usuario;
    }
    if (!conf.Sistema.empty()) {
        d.sistema = "Desenvolvido por " + conf.Sistema;
    }
    return d;
}

} // namespace varmet::report
