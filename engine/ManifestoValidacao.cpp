// Schema validation and signature verification of a manifest.

#include "engine/Manifestos.h"

#include "engine/MotorMDFe.h"
#include "engine/TextoManifesto.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MarcacaoXml.h"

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

// The modal part (the content of the modal element inside infMDFe) as a document of its own, in
// the MDF-e namespace, as the layout validates it.
std::string DocumentoModal(std::string_view infMDFe, const std::string& tag) {
    std::string interno;
    if (!tag.empty()) {
        const std::string_view modal = mdfe::PrimeiroElemento(infMDFe, tag);
        const auto abre = modal.find('>');
        if (!modal.empty() && abre != std::string_view::npos) {
            interno = Aparado(modal.substr(abre + 1, modal.size() - abre - 1 - tag.size() - 3));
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

void Manifesto::ValidarTexto(const std::string& original) {
    auto& ssl = motor_.SSL();
    const double versao = mdfe_.infMDFe.versao;
    std::string erro;

    // Validated is what the reader reads: the text in its reading form, and in it the first
    // infMDFe and the MDFe element that holds it.
    std::string texto;
    try {
        texto = mdfe::TextoParaLeitura(original);
    } catch (const mdfe::ErroMDFe& e) {
        FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", e.what());
    }
    const std::string infMDFe(mdfe::PrimeiroElemento(texto, "infMDFe"));
    const std::string modal = DocumentoModal(infMDFe, TagDoModal(motor_.IdentificaSchemaModal(infMDFe)));
    if (!ssl.Validar(modal, motor_.GerarNomeArqSchemaModal(infMDFe, versao), erro)) {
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
    // The whole text is checked: the signature must cover its first infMDFe, the element the
    // reader reads, and the reader must read it as signed.
    std::string erro = "MDFe não encontrada no XML";
    if (xmlOriginal_.find("<MDFe") != std::string::npos &&
        motor_.SSL().VerificarAssinatura(xmlOriginal_, erro, "infMDFe")) {
        ErroValidacao.clear();
        ErroValidacaoCompleto.clear();
        return true;
    }
    ErroValidacao = "Falha na validação da assinatura do Manifesto: " + std::to_string(mdfe_.Ide.nMDF) + kCRLF + erro;
    ErroValidacaoCompleto = ErroValidacao;
    return false;
}

} // namespace varmet::engine
