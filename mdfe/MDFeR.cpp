#include "mdfe/MDFeR.h"

#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MarcacaoXml.h"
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
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (r.ec != std::errc() || r.ptr != texto.data() + texto.size()) {
        throw ErroMDFe("Tag <" + std::string(tag) + "> com conteúdo inválido. " + Trecho(texto));
    }
    return v;
}

} // namespace

bool TMDFeR::LerXml() {
    auto& l = Leitor;
    // What the signature covers is read from the signed element alone, the first infMDFe (the
    // one the signature checks require it to reference): nothing placed around it, in a wrapper
    // or before it, can stand in for its groups.
    const std::string documento = l.Arquivo();
    const std::string_view infMDFe = PrimeiroElemento(documento, "infMDFe");
    if (infMDFe.empty() && (documento.find("<infMDFe ") != std::string::npos ||
                            documento.find("<infMDFe>") != std::string::npos)) {
        // A cut document would read as a plausible manifest with its missing part empty.
        throw ErroMDFe("O documento está incompleto: o elemento infMDFe não termina.");
    }
    {
        // The whole text comes back for the parts outside the signed element (also on failure).
        struct Restaurar {
            TLeitor& leitor;
            const std::string& texto;
            ~Restaurar() { leitor.setArquivoEmFormaDeLeitura(texto); }
        } restaurar{l, documento};
        l.setArquivoEmFormaDeLeitura(std::string(infMDFe));
        l.setGrupo(l.Arquivo());
        MDFe.infMDFe.Id = l.rAtributo("Id=", "infMDFe");
        if (DigitsOnly(MDFe.infMDFe.Id).empty()) {
            throw ErroMDFe("Não encontrei o atributo: Id");
        }
        versao_ = TextToFloat(l.rAtributo("versao", "infMDFe"), -1);
        if (versao_ == -1) {
            throw ErroMDFe("Não encontrei o atributo: versao");
        }
        MDFe.infMDFe.versao = versao_;

        lerIde();
        lerEmit();
        lerInfModal();
        lerInfDoc();
        if (versao_ >= 3) {
            lerSeg();
            lerProdPred();
        }
        lerTotLacresAutXml();
        lerInfAdicRespTec();
    }
    lerAssinatura();
    lerSuplEProtocolo();
    return true;
}

void TMDFeR::lerIde() {
    auto& l = Leitor;
    if (l.rExtrai(1, "ide").empty()) {
        return;
    }
    auto& ide = MDFe.Ide;
    ide.cUF = static_cast<int>(l.rInteiro("cUF"));
    ide.tpAmb = FromCode<TpcnTipoAmbiente>(l.rTexto("tpAmb"));
    ide.tpEmit = FromCode<TTpEmitenteMDFe>(l.rTexto("tpEmit"));
    if (versao_ >= 3) {
        ide.tpTransp = FromCode<TTransportadorMDFe>(l.rTexto("tpTransp"));
    }
    ide.modelo = l.rTexto("mod");
    ide.serie = static_cast<int>(l.rInteiro("serie"));
    ide.nMDF = static_cast<int>(l.rInteiro("nMDF"));
    ide.cMDF = inteiroDeTexto("CMDF", l.rTexto("cMDF"));
    ide.cDV = static_cast<int>(l.rInteiro("cDV"));
    ide.modal = FromCode<TModalMDFe>(l.rTexto("modal"));
    ide.dhEmi = l.rCampo(tcDatHor, "dhEmi").asDateTime();
    ide.tpEmis = FromCode<TpcnTipoEmissao>(l.rTexto("tpEmis"));
    ide.procEmi = FromCode<TpcnProcessoEmissao>(l.rTexto("procEmi"));
    ide.verProc = l.rTexto("verProc");
    ide.UFIni = l.rTexto("UFIni");
    ide.UFFim = l.rTexto("UFFim");
    ide.dhIniViagem = l.rCampo(tcDatHor, "dhIniViagem").asDateTime();
    if (versao_ >= 3) {
        ide.indCanalVerde = l.rTexto("indCanalVerde") == "1" ? TIndicador::tiSim : TIndicador::tiNao;
        ide.indCarregaPosterior =
            l.rTexto("indCarregaPosterior") == "1" ? TIndicador::tiSim : TIndicador::tiNao;
    }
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
    for (int i = 1; !l.rExtrai(1, "seg", "", i).empty(); ++i) {
        auto& seg = MDFe.seg.New();
        seg.nApol = l.rTexto("nApol");
        for (int j = 1; !l.rExtrai(2, "nAver", "", j).empty(); ++j) {
            seg.aver.New().nAver = l.rTexto("nAver");
        }
        if (!l.rExtrai(2, "infResp").empty()) {
            seg.respSeg = FromCode<TRspSegMDFe>(l.rTexto("respSeg"));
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
    p.tpCarga = FromCode<TCarga>(l.rTexto("tpCarga"));
    p.xProd = l.rTexto("xProd");
    p.cEAN = l.rTexto("cEAN");
    p.NCM = l.rTexto("NCM");
    if (l.rExtrai(2, "infLotacao").empty()) {
        return;
    }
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
        t.cUnid = FromCode<TUnidMed>(l.rTexto("cUnid"));
        t.qCarga = l.rCampo(tcDe4, "qCarga").asDecimal();
    }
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
}

void TMDFeR::lerAssinatura() {
    auto& l = Leitor;
    l.setGrupo(l.Arquivo());
    auto& s = MDFe.signature;
    s.URI = l.rAtributo("URI", "Reference");
    s.DigestValue = l.rTexto("DigestValue");
    s.SignatureValue = l.rTexto("SignatureValue");
    s.X509Certificate = l.rTexto("X509Certificate");
}

void TMDFeR::lerSuplEProtocolo() {
    auto& l = Leitor;
    if (!l.rExtrai(1, "infMDFeSupl").empty()) {
        MDFe.infMDFeSupl.qrCodMDFe = l.rTexto("qrCodMDFe");
    }
    if (!l.rExtrai(1, "protMDFe").empty()) {
        auto& p = MDFe.procMDFe;
        p.tpAmb = FromCode<TpcnTipoAmbiente>(l.rTexto("tpAmb"));
        p.verAplic = l.rTexto("verAplic");
        p.chMDFe = l.rTexto("chMDFe");
        p.dhRecbto = l.rCampo(tcDatHor, "dhRecbto").asDateTime();
        p.nProt = l.rTexto("nProt");
        p.digVal = l.rTexto("digVal");
        p.cStat = static_cast<int>(l.rInteiro("cStat"));
        p.xMotivo = l.rTexto("xMotivo");
        p.cMsg = static_cast<int>(l.rInteiro("cMsg"));
        p.xMsg = l.rTexto("xMsg");
    }
}

} // namespace varmet::mdfe
