/*
 * Builds the example manifest and events the report tests print, and reads a printed PDF back with
 * command-line tools. ManifestoParaImpressao starts from the road CT-e example and derives the
 * access key from its identification fields. From that key it sets the Id, the QR-code text and,
 * when authorised, the protocol block. EventoParaImpressao reads the key back from that Id, so it
 * must run after ManifestoParaImpressao. The PDF readers run pdftotext, pdfinfo, pdftoppm and
 * zbarimg through Executar and parse their standard output.
 */
#include "DAMDFeTeste.h"

#include "mdfe/ChaveAcesso.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/support/FerramentasXml.h"

#include <sstream>

namespace varmet::testing {

using namespace varmet::mdfe;

void ManifestoParaImpressao(TMDFe& m, Situacao situacao) {
    ManifestoRodoviarioCTe(m);
    const std::string chave =
        BuildAccessKey(m.Ide.cUF, m.emit.CNPJCPF, m.Ide.modelo, m.Ide.serie, m.Ide.nMDF,
                       static_cast<int>(m.Ide.tpEmis) + 1, m.Ide.cMDF, m.Ide.dhEmi);
    // The report tests take the key back as Id.substr(4), after this four-character prefix.
    m.infMDFe.Id = "MDFe" + chave;
    m.infMDFeSupl.qrCodMDFe =
        "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + chave + "&tpAmb=2";
    // A manifest that was not sent keeps the protocol block of the example untouched.
    if (situacao == Situacao::Autorizado) {
        m.procMDFe.cStat = 100;
        m.procMDFe.xMotivo = "Autorizado o uso do MDF-e";
        m.procMDFe.nProt = "935240000012345";
        m.procMDFe.dhRecbto = DateTime::fromParts(2024, 5, 17, 10, 31, 2);
        m.procMDFe.chMDFe = chave;
    }
}

void EventoParaImpressao(TInfEventoCollectionItem& evento, TpcnTpEvento tipo, const TMDFe& m) {
    // The key comes from the Id that ManifestoParaImpressao set, so event and manifest share it.
    const std::string chave = NormalizeAccessKey(m.infMDFe.Id);
    auto& ev = evento.InfEvento;
    ev.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ev.CNPJCPF = "11222333000181";
    ev.chMDFe = chave;
    ev.dhEvento = DateTime::fromParts(2024, 5, 18, 8, 59, 30);
    ev.tpEvento = tipo;
    ev.nSeqEvento = 1;
    ev.versaoEvento = "3.00";
    // The trailing "01" is the sequence number 1 in two digits, matching nSeqEvento.
    ev.Id = "ID" + ev.TipoEvento() + chave + "01";
    auto& det = ev.detEvento;
    det.descEvento = ev.DescEvento();
    // Each kind fills only the detail fields its report prints. Any other kind gets just the
    // description.
    switch (tipo) {
    case TpcnTpEvento::teCancelamento:
        det.nProt = "935240000012345";
        det.xJust = "ERRO NA DIGITACAO DOS DADOS DO MANIFESTO";
        break;
    case TpcnTpEvento::teEncerramento:
        det.nProt = "935240000012345";
        det.dtEnc = DateTime::fromParts(2024, 5, 20);
        det.cUF = 33;
        det.cMun = 3304557;
        break;
    case TpcnTpEvento::teInclusaoCondutor:
        det.CPF = "52998224725";
        det.xNome = "MOTORISTA DOIS";
        break;
    case TpcnTpEvento::tePagamentoOperacao:
        det.nProt = "935240000012345";
        break;
    case TpcnTpEvento::teInclusaoDFe:
        det.nProt = "935240000012345";
        det.cMunCarrega = 3304557;
        det.xMunCarrega = "Rio de Janeiro";
        for (int i = 1; i <= 2; ++i) {
            auto& doc = det.infDoc.New();
            doc.cMunDescarga = 3550308;
            doc.xMunDescarga = "São Paulo";
            // 43 '3's plus the index give 44-character keys that differ only in the last digit.
            doc.chNFe = std::string(43, '3') + std::to_string(i);
        }
        break;
    default:
        break;
    }
    // The answer repeats the event's environment, key, kind and sequence, so the report can print
    // either side.
    auto& ret = evento.RetInfEvento;
    ret.tpAmb = ev.tpAmb;
    ret.cOrgao = 35;
    ret.cStat = 135;
    ret.xMotivo = "Evento registrado e vinculado a MDF-e";
    ret.chMDFe = chave;
    ret.tpEvento = tipo;
    ret.nSeqEvento = 1;
    ret.dhRegEvento = DateTime::fromParts(2024, 5, 18, 9, 0, 1);
    ret.nProt = "935240000099999";
}

// pdftotext ends each page with a form feed, so a page is stored on each '\f'. Text after the last
// one is not kept.
std::vector<std::string> PaginasDoPdf(const std::filesystem::path& pdf) {
    const auto r = Executar("pdftotext -layout " + Aspas(pdf) + " -");
    std::vector<std::string> paginas;
    std::string pagina;
    for (const char c : r.saida) {
        if (c == '\f') {
            paginas.push_back(pagina);
            pagina.clear();
        } else {
            pagina.push_back(c);
        }
    }
    return paginas;
}

std::string InfoDoPdf(const std::filesystem::path& pdf, const std::string& campo) {
    std::istringstream linhas(Executar("pdfinfo " + Aspas(pdf)).saida);
    for (std::string l; std::getline(linhas, l);) {
        // Matching the field plus ':' keeps "Pages" from matching a line such as "Page size:".
        if (l.starts_with(campo + ":")) {
            // The value starts after the colon and the spaces that pad it. A field with nothing
            // after it gives "".
            const auto v = l.find_first_not_of(' ', campo.size() + 1);
            return v == std::string::npos ? std::string() : l.substr(v);
        }
    }
    return {};
}

std::vector<std::string> CodigosDoPdf(const std::filesystem::path& pdf) {
    // -singlefile drops the page-number suffix, so pdftoppm writes "pagina.png" beside the PDF,
    // which is why ".png" is appended below.
    const auto png = pdf.parent_path() / "pagina";
    Executar("pdftoppm -r 300 -gray -f 1 -l 1 -png -singlefile " + Aspas(pdf) + " " + Aspas(png));
    // -q drops zbarimg's summary, so each output line is one symbol as "TYPE:data".
    std::istringstream linhas(Executar("zbarimg -q " + Aspas(png.string() + ".png")).saida);
    std::vector<std::string> codigos;
    for (std::string l; std::getline(linhas, l);) {
        codigos.push_back(l);
    }
    return codigos;
}

} // namespace varmet::testing
