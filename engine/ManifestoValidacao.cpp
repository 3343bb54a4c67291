// Schema validation and signature verification of a manifest.

#include "engine/Manifestos.h"

#include "engine/ElementosXml.h"
#include "engine/MotorMDFe.h"
#include "engine/TextoManifesto.h"

namespace varmet::engine {

namespace {

constexpr const char* kCRLF = "\r\n";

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

    // The parts are found by element name, whatever prefix, attributes or namespace
    // declarations they carry; each is validated as a document of its own.
    const DocumentoXml doc(texto);
    if (!doc.Valido()) {
        // The validator says where the text stops being XML.
        if (!ssl.Validar(texto, motor_.GerarNomeArqSchema(mdfe::TLayOutMDFe::LayMDFeRecepcao, versao), erro)) {
            FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", erro);
        }
    }
    const std::string nomeModal = doc.PrimeiroFilho("infModal");
    if (TMotorMDFe::SchemaDoModal(nomeModal) != mdfe::TSchemaMDFe::schErro) {
        if (!ssl.Validar(doc.FilhoIsolado("infModal"), motor_.GerarNomeArqSchemaModal(texto, versao), erro)) {
            FalhaDeValidacao("Falha na validação do Modal do Manifesto: ", erro);
        }
    } else if (!nomeModal.empty()) {
        FalhaDeValidacao("Falha na validação do Modal do Manifesto: ", "Modal não reconhecido: " + nomeModal);
    }

    const std::string documento = doc.Isolado("MDFe");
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
