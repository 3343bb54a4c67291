/*
 * Fills TMDFe from the XML text held in Leitor. LerXml strips element prefixes, confines the
 * reader to the first complete infMDFe and reads the identification, issuer, modal, document,
 * total and additional groups from it, the layout-3 groups only when versao is 3 or more. It then
 * restores the whole text and reads the signature, the QR-code group and the protocol. Each lerX
 * cuts its group at level 1 and its lists at levels 2 and 3, and reads a group's fields before
 * cutting inside it, because every cut replaces the group that fields are read from.
 */
#include "mdfe/MDFeR.h"

#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/LeituraCodigo.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/MarcasXml.h"
#include "mdfe/NFFXml.h"
#include "mdfe/TextoXml.h"

#include <charconv>

namespace varmet::mdfe {

using enum TpcnTipoCampo;

namespace {

// A number written as text (cMDF): absent gives 0, anything but digits is an error.
int inteiroDeTexto(std::string_view tag, const std::string& texto) {
    if (texto.empty()) {
        return 0;
    }
    int v = 0;
    // from_chars must consume the whole text. "00123" gives 123. "12a" stops at the letter, " 12"
    // and "+12" fail at once, and a value beyond int gives result_out_of_range; all of these
    // throw. A leading minus is accepted, so "-1" gives -1.
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (r.ec != std::errc() || r.ptr != texto.data() + texto.size()) {
        throw ErroMDFe("Tag <" + std::string(tag) + "> com conteúdo inválido. " + Trecho(texto));
    }
    return v;
}

} // namespace

bool TMDFeR::LerXml() {
    auto& l = Leitor;
    // Groups are found by name: prefixes of element names are not part of it.
    if (TemPrefixos(l.Arquivo())) {
        // setArquivoEmFormaDeLeitura replaces Arquivo, so the reference below is bound only after
        // this step.
        l.setArquivoEmFormaDeLeitura(SemPrefixos(l.Arquivo()));
    }
    // What the signature covers is read from the signed element alone, the first infMDFe (the
    // one the signature checks require it to reference): nothing placed around it, in a wrapper
    // or before it, can stand in for its groups.
    const std::string& documento = l.Arquivo();
    const std::string_view infMDFe = PrimeiroElemento(documento, "infMDFe");
    // PrimeiroElemento gives an empty view both when infMDFe is absent and when it never closes;
    // the search for an opening tag tells the second case apart. With no infMDFe at all, the Id
    // check below throws instead.
    if (infMDFe.empty() && (documento.find("<infMDFe ") != std::string::npos ||
                            documento.find("<infMDFe>") != std::string::npos)) {
        // A cut document would read as a plausible manifest with its missing part empty.
        throw ErroMDFe("O documento está incompleto: o elemento infMDFe não termina.");
    }
    {
        // The whole text comes back for the parts outside the signed element (also on failure).
        struct Restaurar {
            TLeitor& leitor;
            ~Restaurar() { leitor.RestaurarArquivo(); }
        } restaurar{l};
        // Every level-1 cut below now searches only inside the infMDFe element.
        l.LimitarArquivo(infMDFe);
        // Grupo must show level 0 so that rAtributo sees the infMDFe opening tag.
        l.setGrupoDoArquivo();
        MDFe.infMDFe.Id = l.rAtributo("Id=", "infMDFe");
        // An Id that DigitsOnly reduces to an empty text counts as missing.
        if (DigitsOnly(MDFe.infMDFe.Id).empty()) {
            throw ErroMDFe("Não encontrei o atributo: Id");
        }
        // -1 is the value TextToFloat returns for text it cannot read, so an absent or non-numeric
        // versao throws; versao="3.00" gives 3 and turns on the layout-3 reads below.
        versao_ = TextToFloat(l.rAtributo("versao", "infMDFe"), -1);
        if (versao_ == -1) {
            throw ErroMDFe("Não encontrei o atributo: versao");
        }
        MDFe.infMDFe.versao = versao_;

        lerIde();
        lerEmit();
        lerInfModal();
        lerInfDoc();
        // A 1.00 document leaves seg empty and prodPred at its defaults.
        if (versao_ >= 3) {
            lerSeg();
            lerProdPred();
        }
        lerTotLacresAutXml();
        lerInfAdicRespTec();
    }
    // These run after the guard has restored the whole text, because the signature and protocol
    // lie outside infMDFe.
    lerAssinatura();
    lerSuplEProtocolo();
    return true;
}

void TMDFeR::lerIde() {
    auto& l = Leitor;
    // Without ide every field keeps the model's value, just as LerCodigo keeps it for an absent
    // code.
    if (l.rExtrai(1, "ide").empty()) {
        return;
    }
    auto& ide = MDFe.Ide;
    ide.cUF = static_cast<int>(l.rInteiro("cUF"));
    LerCodigo(l, "tpAmb", ide.tpAmb);
    LerCodigo(l, "tpEmit", ide.tpEmit);
    if (versao_ >= 3) {
        LerCodigo(l, "tpTransp", ide.tpTransp);
    }
    ide.modelo = l.rTexto("mod");
    ide.serie = static_cast<int>(l.rInteiro("serie"));
    ide.nMDF = static_cast<int>(l.rInteiro("nMDF"));
    // cMDF goes through inteiroDeTexto, which throws on anything but a whole int.
    ide.cMDF = inteiroDeTexto("CMDF", l.rTexto("cMDF"));
    ide.cDV = static_cast<int>(l.rInteiro("cDV"));
    LerCodigo(l, "modal", ide.modal);
    ide.dhEmi = l.rCampo(tcDatHor, "dhEmi").asDateTime();
    LerCodigo(l, "tpEmis", ide.tpEmis);
    LerCodigo(l, "procEmi", ide.procEmi);
    ide.verProc = l.rTexto("verProc");
    ide.UFIni = l.rTexto("UFIni");
    ide.UFFim = l.rTexto("UFFim");
    ide.dhIniViagem = l.rCampo(tcDatHor, "dhIniViagem").asDateTime();
    if (versao_ >= 3) {
        LerCodigo(l, "indCanalVerde", ide.indCanalVerde);
        LerCodigo(l, "indCarregaPosterior", ide.indCarregaPosterior);
    }
    // The item loops come after every ide field because each level-2 cut replaces Grupo. Each pass
    // cuts the i-th item from level 1 and appends one entry, stopping at the first missing index.
    for (int i = 1; !l.rExtrai(2, "infMunCarrega", "", i).empty(); ++i) {
        auto& mun = ide.infMunCarrega.New();
        mun.cMunCarrega = static_cast<int>(l.rInteiro("cMunCarrega"));
        mun.xMunCarrega = l.rTexto("xMunCarrega");
    }
    for (int i = 1; !l.rExtrai(2, "infPercurso", "", i).empty(); ++i) {
        ide.infPercurso.New().UFPer = l.rTexto("UFPer");
    }
}

void TMDFeR::lerEmit() {
    auto& l = Leitor;
    if (l.rExtrai(1, "emit").empty()) {
        return;
    }
    auto& emit = MDFe.emit;
    emit.CNPJCPF = l.rCampoCNPJCPF();
    emit.IE = l.rTexto("IE");
    emit.xNome = l.rTexto("xNome");
    emit.xFant = l.rTexto("xFant");
    // A missing enderEmit leaves the address at its defaults, while the emit fields above are
    // already set.
    if (l.rExtrai(2, "enderEmit").empty()) {
        return;
    }
    auto& e = emit.enderEmit;
    e.xLgr = l.rTexto("xLgr");
    e.nro = l.rTexto("nro");
    e.xCpl = l.rTexto("xCpl");
    e.xBairro = l.rTexto("xBairro");
    e.cMun = static_cast<int>(l.rInteiro("cMun"));
    e.xMun = l.rTexto("xMun");
    e.CEP = static_cast<int>(l.rInteiro("CEP"));
    e.UF = l.rTexto("UF");
    e.fone = l.rTexto("fone");
    e.email = l.rTexto("email");
}

void TMDFeR::lerSeg() {
    auto& l = Leitor;
    // Each insurance is the i-th seg cut at level 1. nApol is read before the nAver cuts replace
    // Grupo; infResp and infSeg are then cut from level 1, which those cuts leave untouched.
    for (int i = 1; !l.rExtrai(1, "seg", "", i).empty(); ++i) {
        auto& seg = MDFe.seg.New();
        seg.nApol = l.rTexto("nApol");
        for (int j = 1; !l.rExtrai(2, "nAver", "", j).empty(); ++j) {
            seg.aver.New().nAver = l.rTexto("nAver");
        }
        if (!l.rExtrai(2, "infResp").empty()) {
            LerCodigo(l, "respSeg", seg.respSeg);
            seg.CNPJCPF = l.rCampoCNPJCPF();
        }
        if (!l.rExtrai(2, "infSeg").empty()) {
            seg.xSeg = l.rTexto("xSeg");
            seg.CNPJ = l.rTexto("CNPJ");
        }
    }
}

void TMDFeR::lerProdPred() {
    auto& l = Leitor;
    if (l.rExtrai(1, "prodPred").empty()) {
        return;
    }
    auto& p = MDFe.prodPred;
    LerCodigo(l, "tpCarga", p.tpCarga);
    p.xProd = l.rTexto("xProd");
    p.cEAN = l.rTexto("cEAN");
    p.NCM = l.rTexto("NCM");
    if (l.rExtrai(2, "infLotacao").empty()) {
        return;
    }
    // One table of tag and target drives the same three reads for the loading and unloading
    // places, each cut at level 3 from infLotacao; an absent place keeps its previous values.
    for (const auto& [tag, local] : {std::pair<const char*, TinfLocal*>{"infLocalCarrega",
                                                                        &p.infLocalCarrega},
                                     {"infLocalDescarrega", &p.infLocalDescarrega}}) {
        if (!l.rExtrai(3, tag).empty()) {
            local->CEP = static_cast<int>(l.rInteiro("CEP"));
            local->latitude = l.rCampo(tcDe6, "latitude").asDecimal();
            local->longitude = l.rCampo(tcDe6, "longitude").asDecimal();
        }
    }
}

void TMDFeR::lerTotLacresAutXml() {
    auto& l = Leitor;
    if (!l.rExtrai(1, "tot").empty()) {
        auto& t = MDFe.tot;
        t.qCTe = static_cast<int>(l.rInteiro("qCTe"));
        t.qCT = static_cast<int>(l.rInteiro("qCT"));
        t.qNFe = static_cast<int>(l.rInteiro("qNFe"));
        t.qNF = static_cast<int>(l.rInteiro("qNF"));
        t.qMDFe = static_cast<int>(l.rInteiro("qMDFe"));
        t.vCarga = l.rCampo(tcDe2, "vCarga").asDecimal();
        LerCodigo(l, "cUnid", t.cUnid);
        t.qCarga = l.rCampo(tcDe4, "qCarga").asDecimal();
    }
    // Each lacres item gives one seal; the loop appends one per item found and ends at the first
    // gap.
    for (int i = 1; !l.rExtrai(1, "lacres", "", i).empty(); ++i) {
        MDFe.lacres.New().nLacre = l.rTexto("nLacre");
    }
    for (int i = 1; !l.rExtrai(1, "autXML", "", i).empty(); ++i) {
        MDFe.autXML.New().CNPJCPF = l.rCampoCNPJCPF();
    }
}

void TMDFeR::lerInfAdicRespTec() {
    auto& l = Leitor;
    if (!l.rExtrai(1, "infAdic").empty()) {
        MDFe.infAdic.infAdFisco = l.rTexto("infAdFisco");
        MDFe.infAdic.infCpl = l.rTexto("infCpl");
    }
    if (!l.rExtrai(1, "infRespTec").empty()) {
        auto& r = MDFe.infRespTec;
        r.CNPJ = l.rTexto("CNPJ");
        r.xContato = l.rTexto("xContato");
        r.email = l.rTexto("email");
        r.fone = l.rTexto("fone");
        r.idCSRT = static_cast<int>(l.rInteiro("idCSRT"));
        r.hashCSRT = l.rTexto("hashCSRT");
    }
    if (versao_ >= 3) {
        // Read only for layout 3 or later.
        LerInfSolicNFF(l, 1, MDFe.infSolicNFF);
        LerInfPAA(l, 1, MDFe.infPAA);
    }
}

void TMDFeR::lerAssinatura() {
    auto& l = Leitor;
    // The manifest's own signature: the first Signature element (the protocol's comes later).
    if (l.rExtrai(1, "Signature").empty()) {
        return;
    }
    LerAssinatura(l, MDFe.signature);
}

void TMDFeR::lerSuplEProtocolo() {
    auto& l = Leitor;
    // Level 0 is the whole document again, so infMDFeSupl and protMDFe are searched in all of it.
    if (!l.rExtrai(1, "infMDFeSupl").empty()) {
        MDFe.infMDFeSupl.qrCodMDFe = l.rTexto("qrCodMDFe");
    }
    if (!l.rExtrai(1, "protMDFe").empty()) {
        auto& p = MDFe.procMDFe;
        LerCodigo(l, "tpAmb", p.tpAmb);
        p.verAplic = l.rTexto("verAplic");
        p.chMDFe = l.rTexto("chMDFe");
        p.dhRecbto = l.rCampo(tcDatHor, "dhRecbto").asDateTime();
        p.nProt = l.rTexto("nProt");
        p.digVal = l.rTexto("digVal");
        p.cStat = static_cast<int>(l.rInteiro("cStat"));
        p.xMotivo = l.rTexto("xMotivo");
        p.cMsg = static_cast<int>(l.rInteiro("cMsg"));
        p.xMsg = l.rTexto("xMsg");
        // Grupo is still protMDFe here, so Id is read before the Signature cut replaces Grupo.
        p.Id = l.rAtributo("Id", "infProt");
        if (!l.rExtrai(2, "Signature").empty()) {
            LerAssinatura(l, p.signature);
        }
        // The connection data the authority puts on mdfeProc.
        if (const auto proc = LocalizarElemento(l.Arquivo(), "mdfeProc")) {
            // Grupo becomes only the opening tag of mdfeProc, so rAtributo reads that tag's
            // attributes and cannot pick up a same-named attribute from a nested element.
            l.setGrupo(l.Arquivo().substr(proc->abertura.inicio,
                                          proc->abertura.fim - proc->abertura.inicio));
            p.ipTransmissor = l.rAtributo("ipTransmissor");
            p.nPortaCon = l.rAtributo("nPortaCon");
            p.dhConexao = l.rAtributo("dhConexao");
        }
    }
}

} // namespace varmet::mdfe
