/*
 * Builds and reads the XML of MDF-e events. TEventoMDFe::GerarXML writes the first item of Evento
 * through the shared generator, adds alerts for missing or invalid content, and appends the
 * signature when one is set. Reading goes through TRetEventoMDFe, whose LerXml accepts either an
 * event document or the service's reply. LerXMLFromString then copies the parsed event, its
 * signature and the first reply entry into a new Evento item. ObterNomeArquivo names the file from
 * the first item's key and the event type.
 */
#include "mdfe/EventoMDFe.h"

#include "mdfe/ArquivoTexto.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/Documentos.h"
#include "mdfe/InfPagXml.h"
#include "mdfe/LeituraCodigo.h"
#include "mdfe/MarcasXml.h"
#include "mdfe/NFFXml.h"
#include "mdfe/ServicosMDFe.h"
#include "mdfe/TextoXml.h"
#include "mdfe/TimeZoneConf.h"
#include "mdfe/UF.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace varmet::mdfe {

using enum TpcnTipoCampo;
using enum TpcnTpEvento;

// Only the first item of Evento is written. When there is none, alert EP01 is raised and nothing
// is generated.
bool TEventoMDFe::GerarXML() {
    auto& g = Gerador;
    g.ArquivoFormatoXML.clear();
    if (Evento.Empty()) {
        g.wAlerta("EP01", "infEvento", "", "Nenhum valor informado");
        return false;
    }
    auto& item = Evento[0];
    auto& ev = item.InfEvento;
    const auto& det = ev.detEvento;

    g.wGrupo("eventoMDFe xmlns=\"" + std::string(kNamespaceMDFe) + "\" versao=\"" + Versao + "\"");
    // The key keeps the letters of an alphanumeric CNPJ, as the layout's Id allows.
    char seq[16];
    std::snprintf(seq, sizeof seq, "%.2d", ev.nSeqEvento);
    // The Id must be 54 characters: "ID", the six-character event type, the 44-character key and
    // the two-digit sequence (sequence 1 is written as "01"). The Id is also stored back into the
    // event.
    ev.Id = "ID" + ev.TipoEvento() + NormalizeAccessKey(ev.chMDFe) + seq;
    g.wGrupo("infEvento Id=\"" + ev.Id + "\"");
    if (ev.Id.size() < 54) {
        g.wAlerta("EP04", "ID", "", "ID de Evento inválido");
    }
    g.wCampo(tcInt, "EP05", "cOrgao", 1, 2, 1, ev.cOrgao());
    g.wCampo(tcStr, "EP06", "tpAmb", 1, 1, 1, ToCode(ev.tpAmb), "Identificação do Ambiente");

    std::string autor = DigitsAndLetters(ev.CNPJCPF);
    const int serie = KeySeries(ev.chMDFe);
    // For a key whose series is 910 to 969, a 14-character author loses its first three characters
    // and is then written as an 11-character CPF.
    if (autor.size() == 14 && serie >= 910 && serie <= 969) {
        autor = autor.substr(3);
    }
    // An author of any other length writes neither CPF nor CNPJ.
    if (autor.size() == 11) {
        g.wCampo(tcStr, "EP07", "CPF", 11, 11, 1, autor, "CPF");
        if (!IsValidCpf(autor)) {
            g.wAlerta("HP11", "CPF", "CPF", "Conteúdo inválido");
        }
    } else if (autor.size() == 14) {
        g.wCampo(tcStr, "EP07", "CNPJ", 14, 14, 1, autor, "CNPJ(MF)");
        if (!IsValidCnpj(autor)) {
            g.wAlerta("HP10", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
        }
    }
    g.wCampo(tcStr, "EP08", "chMDFe", 44, 44, 1, ev.chMDFe, "Chave do DFe");
    if (!IsValidAccessKey(ev.chMDFe)) {
        g.wAlerta("EP08", "chMDFe", "", "Chave de MDFe inválida");
    }
    // Only version "3.00" writes the time-zone offset, taken from the state of cOrgao. Other
    // versions write the plain ISO date and time.
    const std::string dhEvento =
        Versao == "3.00" ? DateTimeWithOffset(ev.dhEvento, StateOfCodeExtended(ev.cOrgao()))
                         : ev.dhEvento.toIso();
    g.wCampo(tcStr, "EP09", "dhEvento", 1, 25, 1, dhEvento);
    g.wCampo(tcInt, "EP10", "tpEvento", 6, 6, 1, ev.TipoEvento());
    g.wCampo(tcInt, "EP11", "nSeqEvento", 1, 2, 1, ev.nSeqEvento);

    g.wGrupo("detEvento versaoEvento=\"" + Versao + "\"");
    const std::string desc = ev.DescEvento();
    // Some event types wrap their fields in an extra element named by ElementoDetalheEvento. That
    // element is opened here and closed after the switch, but only when the name is not empty.
    const std::string detalhe = ElementoDetalheEvento(ev.tpEvento);
    if (!detalhe.empty()) {
        g.wGrupo(detalhe);
    }
    // Each event type writes its own fields with its own maximum descEvento length. A type not
    // listed writes nothing inside detEvento except the optional wrapper.
    switch (ev.tpEvento) {
    case teCancelamento: {
        g.wCampo(tcStr, "EP02", "descEvento", 5, 12, 1, desc);
        g.wCampo(tcStr, "EP03", "nProt", 15, 15, 1, det.nProt);
        // The length is checked on the text that goes out (blanks collapsed, accents removed).
        const std::string xJust = FilterXmlText(det.xJust, g.Opcoes.RetirarEspacos,
                                                g.Opcoes.RetirarAcentos, g.Opcoes.QuebraLinha,
                                                false);
        g.wCampo(tcStr, "EP04", "xJust", 15, 255, 1, xJust);
        break;
    }
    case teEncerramento:
        g.wCampo(tcStr, "EP02", "descEvento", 5, 12, 1, desc);
        g.wCampo(tcStr, "EP03", "nProt", 15, 15, 1, det.nProt);
        g.wCampo(tcDat, "EP04", "dtEnc", 10, 10, 1, det.dtEnc);
        g.wCampo(tcInt, "EP05", "cUF", 2, 2, 1, det.cUF);
        g.wCampo(tcInt, "EP06", "cMun", 7, 7, 1, det.cMun);
        if (det.indEncPorTerceiro == TIndicador::tiSim) {
            g.wCampo(tcStr, "EP07", "indEncPorTerceiro", 1, 1, 0, ToCode(det.indEncPorTerceiro),
                     "Indicador de encerramento por terceiro");
        }
        break;
    case teInclusaoCondutor:
        g.wCampo(tcStr, "EP02", "descEvento", 5, 17, 1, desc);
        g.wGrupo("condutor");
        g.wCampo(tcStr, "EP04", "xNome", 1, 60, 1, det.xNome);
        g.wCampo(tcStr, "EP05", "CPF", 11, 11, 1, det.CPF);
        g.wGrupo("/condutor");
        break;
    case teInclusaoDFe:
        g.wCampo(tcStr, "HP02", "descEvento", 5, 13, 1, desc);
        g.wCampo(tcStr, "HP03", "nProt", 15, 15, 1, det.nProt);
        g.wCampo(tcInt, "HP04", "cMunCarrega", 7, 7, 1, det.cMunCarrega);
        g.wCampo(tcStr, "HP05", "xMunCarrega", 2, 60, 1, det.xMunCarrega);
        for (const auto& doc : det.infDoc) {
            g.wGrupo("infDoc");
            g.wCampo(tcInt, "HP07", "cMunDescarga", 7, 7, 1, doc.cMunDescarga);
            g.wCampo(tcStr, "HP08", "xMunDescarga", 2, 60, 1, doc.xMunDescarga);
            g.wCampo(tcStr, "HP09", "chNFe", 44, 44, 1, doc.chNFe);
            g.wGrupo("/infDoc");
        }
        break;
    case tePagamentoOperacao:
        g.wCampo(tcStr, "HP02", "descEvento", 5, 24, 1, desc);
        g.wCampo(tcStr, "HP03", "nProt", 15, 15, 1, det.nProt);
        g.wGrupo("infViagens", "#");
        g.wCampo(tcInt, "#", "qtdViagens", 5, 5, 1, det.infViagens.qtdViagens);
        g.wCampo(tcInt, "#", "nroViagem", 5, 5, 1, det.infViagens.nroViagem);
        g.wGrupo("/infViagens");
        for (const auto& pag : det.infPag) {
            GerarInfPag(g, pag, false, false);
        }
        break;
    case teConfirmaServMDFe:
        g.wCampo(tcStr, "HP02", "descEvento", 5, 30, 1, desc);
        g.wCampo(tcStr, "HP03", "nProt", 15, 15, 1, det.nProt);
        break;
    case teAlteracaoPagtoServMDFe:
        g.wCampo(tcStr, "HP02", "descEvento", 5, 32, 1, desc);
        g.wCampo(tcStr, "HP03", "nProt", 15, 15, 1, det.nProt);
        for (const auto& pag : det.infPag) {
            GerarInfPag(g, pag, false, false);
        }
        break;
    default:
        break;
    }
    if (!detalhe.empty()) {
        g.wGrupo("/" + detalhe);
    }
    g.wGrupo("/detEvento");
    GerarInfSolicNFF(g, ev.infSolicNFF);
    GerarInfPAA(g, ev.infPAA);
    g.wGrupo("/infEvento");
    // The signature is generated only when a URI is set, and it uses the event's indentation
    // setting.
    if (!item.signature.URI.empty()) {
        item.signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
        item.signature.GerarXML();
        g.wTexto(item.signature.Gerador.ArquivoFormatoXML);
    }
    g.wGrupo("/eventoMDFe");
    // Success means no alert was raised during generation; the XML text is produced either way.
    return g.ListaDeAlertas.empty();
}

bool TEventoMDFe::LerXML(const std::filesystem::path& CaminhoArquivo) {
    std::error_code erro;
    if (!std::filesystem::exists(CaminhoArquivo, erro)) {
        return false;
    }
    // A missing file returns false without touching Evento or Erro.
    return LerXMLFromString(LerArquivoTexto(CaminhoArquivo));
}

bool TEventoMDFe::LerXMLFromString(const std::string& AXML) {
    TRetEventoMDFe ret;
    ret.Leitor.setArquivo(AXML);
    // The reader's result and error are kept, but the fields below are copied even when reading
    // failed, so a new Evento item is always appended.
    const bool lido = ret.LerXml();
    Erro = ret.Erro;

    // New appends rather than replaces, so after reading twice the earlier event is still item 0,
    // which GerarXML and ObterNomeArquivo use.
    auto& item = Evento.New();
    auto& ev = item.InfEvento;
    const auto& origem = ret.InfEvento;
    ev.Id = origem.Id;
    ev.setCOrgao(origem.cOrgao());
    ev.tpAmb = origem.tpAmb;
    ev.CNPJCPF = origem.CNPJCPF;
    ev.chMDFe = origem.chMDFe;
    ev.dhEvento = origem.dhEvento;
    ev.tpEvento = origem.tpEvento;
    ev.nSeqEvento = origem.nSeqEvento;
    ev.versaoEvento = origem.versaoEvento;
    ev.detEvento = origem.detEvento;
    ev.infSolicNFF = origem.infSolicNFF;
    ev.infPAA = origem.infPAA;
    // Instalments belong to payments in instalments only.
    for (auto& pag : ev.detEvento.infPag) {
        if (pag.indPag != TIndPag::ipPrazo) {
            pag.infPrazo.Clear();
        }
    }
    item.signature.URI = ret.signature.URI;
    item.signature.DigestValue = ret.signature.DigestValue;
    item.signature.SignatureValue = ret.signature.SignatureValue;
    item.signature.X509Certificate = ret.signature.X509Certificate;
    // Only the first entry of the reply is kept.
    if (!ret.retEvento.Empty()) {
        item.RetInfEvento = ret.retEvento[0];
    }
    return lido;
}

std::string TEventoMDFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const {
    const char* sufixo = nullptr;
    switch (tpEvento) {
    case teCancelamento: sufixo = "-can-eve.xml"; break;
    case teEncerramento: sufixo = "-ped-eve.xml"; break;
    case teInclusaoCondutor:
    case teInclusaoDFe: sufixo = "-inc-eve.xml"; break;
    default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
    }
    // Evento[0] throws std::out_of_range when no event has been added.
    return Evento[0].InfEvento.chMDFe + sufixo;
}

bool TRetEventoMDFe::LerXml() {
    XML = Leitor.Arquivo();
    Erro.clear();
    // Groups are found by name: prefixes of element names are not part of it.
    if (TemPrefixos(Leitor.Arquivo())) {
        Leitor.setArquivoEmFormaDeLeitura(SemPrefixos(Leitor.Arquivo()));
    }
    bool resultado = false;
    try {
        // lerRetorno runs even when lerEvento succeeds, because it is evaluated before the ||. A
        // document holding either part counts as read.
        resultado = lerEvento();
        resultado = lerRetorno() || resultado;
    } catch (const std::exception& e) {
        Erro = e.what();
        return false;
    }
    return resultado;
}

bool TRetEventoMDFe::lerEvento() {
    auto& l = Leitor;
    if (l.rExtrai(1, "eventoMDFe").empty()) {
        return false;
    }
    auto& ev = InfEvento;
    if (!l.rExtrai(2, "infEvento").empty()) {
        ev.Id = l.rAtributo("Id=", "infEvento");
        // The author and the header fields come before the detail (whose payment groups
        // carry CNPJ/CPF too).
        std::string cabecalho(l.Grupo());
        // When there is no detEvento, find returns npos and the whole group is kept.
        cabecalho.resize(std::min(cabecalho.size(), cabecalho.find("<detEvento")));
        TLeitor cab;
        cab.setGrupo(std::move(cabecalho));
        ev.setCOrgao(static_cast<int>(cab.rInteiro("cOrgao")));
        LerCodigo(cab, "tpAmb", ev.tpAmb);
        ev.CNPJCPF = cab.rCampoCNPJCPF();
        ev.chMDFe = cab.rTexto("chMDFe");
        ev.dhEvento = cab.rCampo(tcDatHor, "dhEvento").asDateTime();
        ev.tpEvento = TpEventoMDFeFromCode(cab.rTexto("tpEvento"));
        ev.nSeqEvento = static_cast<int>(cab.rInteiro("nSeqEvento"));
        // Fields that do not belong to this event type are read too; they get whatever the reader
        // returns for a missing tag.
        if (!l.rExtrai(3, "detEvento").empty()) {
            auto& det = ev.detEvento;
            ev.versaoEvento = l.rAtributo("versaoEvento");
            det.descEvento = l.rTexto("descEvento");
            det.nProt = l.rTexto("nProt");
            det.dtEnc = l.rCampo(tcDat, "dtEnc").asDateTime();
            det.cUF = static_cast<int>(l.rInteiro("cUF"));
            det.cMun = static_cast<int>(l.rInteiro("cMun"));
            LerCodigo(l, "indEncPorTerceiro", det.indEncPorTerceiro);
            det.xJust = l.rTexto("xJust");
            det.xNome = l.rTexto("xNome");
            det.CPF = l.rTexto("CPF");
            det.cMunCarrega = static_cast<int>(l.rInteiro("cMunCarrega"));
            det.xMunCarrega = l.rTexto("xMunCarrega");
            if (!l.rExtrai(4, "infViagens").empty()) {
                det.infViagens.qtdViagens = static_cast<int>(l.rInteiro("qtdViagens"));
                det.infViagens.nroViagem = static_cast<int>(l.rInteiro("nroViagem"));
            }
            // infDoc occurrences are counted from 1 and read until the i-th one is missing.
            for (int i = 1; !l.rExtrai(4, "infDoc", "", i).empty(); ++i) {
                auto& doc = det.infDoc.New();
                doc.cMunDescarga = static_cast<int>(l.rInteiro("cMunDescarga"));
                doc.xMunDescarga = l.rTexto("xMunDescarga");
                doc.chNFe = l.rTexto("chNFe");
            }
            LerInfPag(l, 4, det.infPag);
        }
        // Re-extracts infEvento so the groups after detEvento are searched within the event group
        // rather than inside the detail.
        l.rExtrai(2, "infEvento");
        LerInfSolicNFF(l, 3, ev.infSolicNFF);
        LerInfPAA(l, 3, ev.infPAA);
    }
    if (!l.rExtrai(2, "Signature").empty()) {
        LerAssinatura(l, signature);
    }
    return true;
}

bool TRetEventoMDFe::lerRetorno() {
    auto& l = Leitor;
    // The retEnvEvento root is tried first, and retEventoMDFe only when it is absent.
    if (l.rExtrai(1, "retEnvEvento").empty() && l.rExtrai(1, "retEventoMDFe").empty()) {
        return false;
    }
    versao = l.rAtributo("versao");
    int i = 1;
    // The summary fields tpAmb, cStat and xMotivo are overwritten on each pass, so they end up
    // holding the last reply entry's values.
    for (; !l.rExtrai(2, "infEvento", "", i).empty(); ++i) {
        auto& r = retEvento.New();
        r.XML = l.Grupo();
        r.Id = l.rAtributo("Id=", "infEvento");
        LerCodigo(l, "tpAmb", r.tpAmb);
        r.verAplic = l.rTexto("verAplic");
        r.cOrgao = static_cast<int>(l.rInteiro("cOrgao"));
        r.cStat = static_cast<int>(l.rInteiro("cStat"));
        r.xMotivo = l.rTexto("xMotivo");
        r.chMDFe = l.rTexto("chMDFe");
        r.tpEvento = TpEventoMDFeFromCode(l.rTexto("tpEvento"));
        r.xEvento = l.rTexto("xEvento");
        r.nSeqEvento = static_cast<int>(l.rInteiro("nSeqEvento"));
        r.dhRegEvento = l.rCampo(tcDatHor, "dhRegEvento").asDateTime();
        r.nProt = l.rTexto("nProt");
        tpAmb = r.tpAmb;
        cStat = r.cStat;
        xMotivo = r.xMotivo;
    }
    // When the reply has no infEvento, an empty entry is added so the signature below always has
    // an item to attach to.
    if (i == 1) {
        retEvento.New();
    }
    if (!l.rExtrai(2, "Signature").empty()) {
        // The reply's signature is attached to the last entry.
        LerAssinatura(l, retEvento[retEvento.Count() - 1].signature);
    }
    return true;
}

} // namespace varmet::mdfe
