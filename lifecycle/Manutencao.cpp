// The maintenance list's operations on a stored manifest (the situation query is in
// Situacao.cpp).

#include "lifecycle/Manutencao.h"

#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Enviar.h"
#include "lifecycle/GerarMDFE.h"
#include "lifecycle/MarcasDAMDFe.h"

#include <filesystem>

#include <stdexcept>

namespace varmet::lifecycle {

namespace {

// Trims blanks, tabs and line breaks at both ends, e.g. "  E \r\n" gives "E". An empty or
// all-blank string returns early, so the length arithmetic below never sees npos.
std::string Aparar(const std::string& s) {
    const auto i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return {};
    return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

} // namespace

// Compares the trimmed code, so a padded stored value such as "E " still gives "Autorizado"; the
// captions match the CASE in kSqlListaManifestos.
std::string DescricaoSituacao(const std::string& situacao) {
    const std::string s = Aparar(situacao);
    if (s == "E")
        return "Autorizado";
    if (s == "C")
        return "Cancelado";
    if (s == "D")
        return "Denegado";
    if (s == "A")
        return "Aberto";
    if (s == "F")
        return "Encerrado";
    return {};
}

// Worked case: an open row "A" without a key enables alterar, excluir, enviar, visualizar and
// imprimir; with a key it also enables consultar. A denied "D" row gets only visualizar and
// imprimir.
AcoesManutencao AcoesPorSituacao(bool temLinha, const std::string& situacao, bool temChave) {
    AcoesManutencao a;
    if (!temLinha)
        return a;
    const std::string s = Aparar(situacao);
    a.alterar = a.excluir = a.enviar = s == "A";
    a.cancelar = a.encerrar = a.eventosViagem = s == "E";
    a.visualizar = a.imprimir = true;
    // An open manifest with a key may be authorised at the authority already: the query
    // brings that in.
    a.consultar = s == "E" || s == "F" || s == "C" || (s == "A" && temChave);
    a.exportarPdf = a.exportarXml = s == "E" || s == "F";
    return a;
}

namespace {

// Clears the collection and loads the stored XML into it.
void CarregarXml(data::TdtmMDFE& dtm, const std::string& xml) {
    // Clearing first makes Items(0) this XML after a load; a blank text is refused without calling
    // LoadFromString, and either failure raises kMsgXmlNaoEncontrado.
    auto& manifestos = dtm.MotorMDFe.Manifestos();
    manifestos.Clear();
    if (Aparar(xml).empty() || !manifestos.LoadFromString(xml))
        throw std::runtime_error(kMsgXmlNaoEncontrado);
}

// Raises instead of returning null, so printing and PDF export stop before building or loading any
// manifest when the engine has no DAMDFE component.
engine::TDAMDFeClass& DAMDFe(data::TdtmMDFE& dtm) {
    engine::TDAMDFeClass* damdfe = dtm.MotorMDFe.DAMDFE();
    if (damdfe == nullptr)
        throw std::runtime_error("Componente DAMDFE não associado.");
    return *damdfe;
}

} // namespace

LinhaManifesto LerLinhaManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    const ManifestoArmazenado m = LerManifesto(dtm, idMdfe, idSerie);
    if (!m.existe)
        throw std::runtime_error("MDF-e não encontrado.");
    // The situation and XML texts come from this fresh read, not from the list, so each operation
    // acts on the stored state.
    return {idMdfe, idSerie, m.situacao, m.xmlProtocolo, m.cancProtocolo};
}

bool EnviarManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    // The earlier-key check comes first, so a manifest the authority already holds is never
    // configured, built or sent again; the collection is cleared because GerarMDFE expects it
    // empty.
    if (!ConferirChaveAntesDeEnviar(dtm, idMdfe, idSerie))
        return false;
    Configurar(dtm);
    if (engine::TDAMDFeClass* damdfe = dtm.MotorMDFe.DAMDFE())
        damdfe->MostraPreview = true;
    dtm.MotorMDFe.Manifestos().Clear();
    GerarMDFE(dtm, idMdfe, idSerie);
    Enviar(dtm);
    return true;
}

bool TransmitirManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    if (!dtm.dialogos().perguntar(kPerguntaValidar, "Confirmação"))
        return false;
    // Once the operator confirms, true is returned whatever EnviarManifesto returns.
    EnviarManifesto(dtm, idMdfe, idSerie);
    return true;
}

void ImprimirManifesto(data::TdtmMDFE& dtm, const LinhaManifesto& linha, bool visualizar) {
    Configurar(dtm);
    auto& manifestos = dtm.MotorMDFe.Manifestos();
    manifestos.Clear();
    engine::TDAMDFeClass& damdfe = DAMDFe(dtm);
    damdfe.MostraPreview = visualizar;
    const std::string s = Aparar(linha.situacao);
    // An open manifest is built and signed but not transmitted; a "D" row or any unknown situation
    // loads nothing, so Count is 0 and the function returns before printing.
    if (s == "A") {
        GerarMDFE(dtm, linha.idMdfe, linha.idSerie);
        manifestos.Assinar();
    } else if (s == "E" || s == "F" || s == "C") {
        CarregarXml(dtm, linha.xmlProtocolo);
    }
    if (manifestos.Count() == 0)
        return;
    // The marks last until the function ends, covering Imprimir, and are then cleared from the
    // component.
    const MarcasDAMDFe marcas(&damdfe, s, linha.xmlCancProtocolo);
    manifestos.Imprimir();
}

Aviso AvisoExportacao(const std::string& arquivo) {
    return {"Arquivo gravado em:\r" + std::filesystem::absolute(arquivo).lexically_normal().string(),
            "Informação", config::Icone::Informacao};
}

std::string ExportarPDF(data::TdtmMDFE& dtm, const LinhaManifesto& linha, const std::string& pasta) {
    engine::TDAMDFeClass& damdfe = DAMDFe(dtm);
    std::string destino = pasta;
    // An empty folder stays empty; otherwise a slash is appended, e.g. "/tmp/pdf" becomes
    // "/tmp/pdf/", so PathPDF plus the file name forms a path.
    if (!destino.empty() && destino.back() != '/')
        destino += '/';
    damdfe.SetPathPDF(destino);
    CarregarXml(dtm, linha.xmlProtocolo);
    auto& manifestos = dtm.MotorMDFe.Manifestos();
    // The folder rules (by CNPJ, by month) may put it below the folder chosen.
    const std::string arquivo = damdfe.PathPDF() + manifestos.Items(0).NumID() + "-mdfe.pdf";
    {
        const MarcasDAMDFe marcas(&damdfe, linha.situacao, linha.xmlCancProtocolo);
        manifestos.ImprimirPDF();
    }
    // The block above has already removed the marks; the error_code overload makes a filesystem
    // error count as a missing file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(arquivo, ec))
        throw std::runtime_error("Não foi possível gravar o arquivo " + arquivo);
    Mostrar(dtm, AvisoExportacao(arquivo));
    return arquivo;
}

std::string ExportarXML(data::TdtmMDFE& dtm, const std::string& xmlProtocolo,
                        const std::string& arquivo) {
    CarregarXml(dtm, xmlProtocolo);
    const std::filesystem::path p(arquivo);
    auto& manifestos = dtm.MotorMDFe.Manifestos();
    const bool gravado =
        manifestos.Items(0).GravarXML(p.filename().string(), p.parent_path().string());
    // NomeArq is read before Clear discards the item; when it is empty, the requested path is
    // reported and returned instead.
    const std::string escrito = manifestos.Items(0).NomeArq;
    manifestos.Clear();
    if (!gravado)
        throw std::runtime_error("Não foi possível gravar o arquivo " + arquivo);
    Mostrar(dtm, AvisoExportacao(escrito.empty() ? arquivo : escrito));
    return escrito.empty() ? arquivo : escrito;
}

Aviso AvisoStatusServico(const engine::TMDFeStatusServico& s) {
    const std::string cr = "\r";
    const std::string codigo = "Código:" + std::to_string(s.cStat);
    const auto aparado = [](const std::string& t) { return Aparar(t); };
    // 107 gives an information notice with the average time, 108 and 109 an error notice, zero or
    // below the no-answer text, anything else the unavailable text. Trimming drops the trailing \r
    // left when xObs is empty.
    if (s.cStat == 107) {
        return {aparado(codigo + cr + "Mensagem: " + s.xMotivo + cr +
                        "Tempo médio: " + std::to_string(s.TMed) + " segundo(s)"),
                "Informação", config::Icone::Informacao};
    }
    if (s.cStat == 108 || s.cStat == 109) {
        return {aparado(codigo + cr + "Motivo: " + s.xMotivo + cr + s.xObs), "Erro",
                config::Icone::Erro};
    }
    if (s.cStat <= 0) {
        return {"Webservice indisponível ou retorno em branco, tente novamente!", "Informação",
                config::Icone::Informacao};
    }
    return {aparado("Webservice indisponível:" + cr + codigo + cr + "Motivo: " + s.xMotivo + cr +
                    s.xObs),
            "Informação", config::Icone::Informacao};
}

void ConsultarStatusServico(data::TdtmMDFE& dtm) {
    Configurar(dtm);
    auto& status = dtm.MotorMDFe.WebServices().StatusServico;
    status.Executar();
    Mostrar(dtm, AvisoStatusServico(status));
}

} // namespace varmet::lifecycle
