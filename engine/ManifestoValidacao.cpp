// Schema validation and signature verification of a manifest.

#include "engine/Manifestos.h"

#include "engine/MotorMDFe.h"
#include "engine/TextoManifesto.h"

namespace varmet::engine {

namespace {

constexpr const char* kCRLF = "\r\n";

const char* TagDoModal(mdfe::TSchemaMDFe schema) {
    switch (schema) {
    case mdfe::TSchemaMDFe::schmdfeModalRodoviario: return "rodo";
    case mdfe::TSchemaMDFe::schmdfeModalAereo: return "aereo";
    case mdfe::TSchemaMDFe::schmdfeModalAquaviario: return "aquav";
    case mdfe::TSchemaMDFe::schmdfeModalFerroviario: return "ferrov";
    default: return "";
    }
}

// The modal part as a document of its own, in the MDF-e namespace, as the layout validates it.
std::string DocumentoModal(const std::string& xml, const std::string& tag) {
    std::string interno;
    if (!tag.empty()) {
        const auto ini = xml.find("<" + tag + ">");
        const auto fim = ini == std::string::npos ? ini : xml.find("</" + tag + ">", ini);
        if (fim != std::string::npos) {
            interno = Aparado(std::string_view(xml).substr(ini + tag.size() + 2, fim - ini - tag.size() - 2));
        }
    }
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><") + tag + " xmlns=\"" + kNameSpaceMDFe + "\">" +
           interno + "</" + tag + ">";
}

} // namespace

void Manifesto::FalhaDeValidacao(const std::string& cabecalho, const std::string& mensagem) {
    ErroValidacao = cabecalho + std::to_string(mdfe_.Ide.nMDF) + kCRLF + Alertas;
    ErroValidacaoCompleto = ErroValidacao + kCRLF + mensagem;
    throw EMotorMDFeException(Configuracoes().Geral().ExibirErroSchema ? ErroValidacaoCompleto : ErroValidacao);
}

void Manifesto::Validar() { ValidarTexto(xmlAssinado_.empty() ? xmlOriginal_ : xmlAssinado_); }

void Manifesto::ValidarTexto(const std::string& texto) {
    auto& ssl = motor_.SSL();
    const double versao = mdfe_.infMDFe.versao;
    std::string erro;

    const std::string modal = DocumentoModal(texto, TagDoModal(motor_.IdentificaSchemaModal(texto)));
    if (!ssl.Validar(modal, motor_.GerarNomeArqSchemaModal(texto, versao), erro)) {
        FalhaDeValidacao("Falha na validação do Modal do Manifesto: ", erro);
    }

    const std::string documento = ElementoMDFe(texto);
    if (documento.empty()) {
        FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", "MDFe não encontrada no XML");
    }
    erro.clear();
    if (!ssl.Validar(documento, motor_.GerarNomeArqSchema(mdfe::TLayOutMDFe::LayMDFeRecepcao, versao), erro)) {
        FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", erro);
    }
    ErroValidacao.clear();
    ErroValidacaoCompleto.clear();
}

bool Manifesto::VerificarAssinatura() {
    const std::string documento = ElementoMDFe(xmlOriginal_);
    std::string erro = "MDFe não encontrada no XML";
    if (!documento.empty() && motor_.SSL().VerificarAssinatura(documento, erro, "infMDFe")) {
        ErroValidacao.clear();
        ErroValidacaoCompleto.clear();
        return true;
    }
    ErroValidacao = "Falha na validação da assinatura do Manifesto: " + std::to_string(mdfe_.Ide.nMDF) + kCRLF + erro;
    ErroValidacaoCompleto = ErroValidacao;
    return false;
}

} // namespace varmet::engine
