// Schema validation and signature verification of a manifest.

#include "engine/Manifestos.h"

#include "engine/ElementosXml.h"
#include "engine/MotorMDFe.h"
#include "engine/TextoManifesto.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MarcacaoXml.h"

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

void Manifesto::ValidarTexto(const std::string& original) {
    auto& ssl = motor_.SSL();
    const double versao = mdfe_.infMDFe.versao;
    std::string erro;

    // Validated is what the reader reads: the text in its reading form, and in it the first
    // infMDFe and the MDFe element that holds it.
    std::string texto;
    if (!leitura_.empty() && leituraDe_ == original) {
        texto = std::move(leitura_);
    } else {
        try {
            texto = mdfe::TextoParaLeitura(original);
        } catch (const mdfe::ErroMDFe& e) {
            FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", e.what());
        }
    }
    // The parts are found by element name, whatever prefix, attributes or namespace
    // declarations they carry, and each is validated as a document of its own: the modal and
    // the MDFe element of the first infMDFe, the element the reader reads.
    arvoreLeitura_.reset();
    auto arvore = std::make_unique<DocumentoXml>(texto);
    const DocumentoXml& doc = *arvore;
    leituraCarrega_ = doc.Valido();
    if (doc.Valido()) {
        leituraDe_ = original;
        leitura_ = std::move(texto);
    } else {
        leituraDe_.clear();
        leitura_.clear();
        // The validator says where the text stops being XML.
        if (!ssl.Validar(texto, motor_.GerarNomeArqSchema(mdfe::TLayOutMDFe::LayMDFeRecepcao, versao), erro)) {
            FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", erro);
        }
    }
    const std::string nomeModal = doc.PrimeiroFilho("infModal", "infMDFe");
    const mdfe::TSchemaMDFe schemaModal = TMotorMDFe::SchemaDoModal(nomeModal);
    if (schemaModal != mdfe::TSchemaMDFe::schErro) {
        if (!ssl.Validar(doc.FilhoIsolado("infModal", "infMDFe"),
                         motor_.NomeArqSchemaModal(schemaModal, versao), erro)) {
            FalhaDeValidacao("Falha na validação do Modal do Manifesto: ", erro);
        }
    } else if (!nomeModal.empty()) {
        FalhaDeValidacao("Falha na validação do Modal do Manifesto: ", "Modal não reconhecido: " + nomeModal);
    }

    // A bare MDFe (the usual file) is validated in the tree already read: taken out, it would
    // be the same element with the same namespaces, only copied, written and parsed again.
    const bool raiz = doc.PaiERaiz("infMDFe", "MDFe");
    const std::string documento = raiz ? std::string() : doc.PaiIsolado("infMDFe", "MDFe");
    if (!raiz && documento.empty()) {
        FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", "MDFe não encontrada no XML");
    }
    erro.clear();
    const std::string schema = motor_.GerarNomeArqSchema(mdfe::TLayOutMDFe::LayMDFeRecepcao, versao);
    if (!(raiz ? ssl.Validar(doc, schema, erro) : ssl.Validar(documento, schema, erro))) {
        FalhaDeValidacao("Falha na validação dos dados do Manifesto: ", erro);
    }
    if (doc.Valido()) {
        arvoreLeitura_ = std::move(arvore);
    }
    ErroValidacao.clear();
    ErroValidacaoCompleto.clear();
}

bool Manifesto::VerificarAssinatura() {
    // The whole text is checked: the signature must cover its first infMDFe, the element the
    // reader reads, and the reader must read it as signed.
    std::string erro = "MDFe não encontrada no XML";
    const bool leituraConhecida = leituraCarrega_ && !leitura_.empty() && leituraDe_ == xmlOriginal_;
    const LeituraCarregada leitura{&leitura_, leituraConhecida && arvoreLeitura_ ? arvoreLeitura_->Arvore() : nullptr};
    const bool valida = xmlOriginal_.find("<MDFe") != std::string::npos &&
                        motor_.SSL().VerificarAssinatura(xmlOriginal_, erro, "infMDFe", {}, {}, {}, {},
                                                         leituraConhecida ? &leitura : nullptr);
    // The check may have changed the tree's identifiers: it serves once.
    arvoreLeitura_.reset();
    if (valida) {
        ErroValidacao.clear();
        ErroValidacaoCompleto.clear();
        return true;
    }
    ErroValidacao = "Falha na validação da assinatura do Manifesto: " + std::to_string(mdfe_.Ide.nMDF) + kCRLF + erro;
    ErroValidacaoCompleto = ErroValidacao;
    return false;
}

} // namespace varmet::engine
