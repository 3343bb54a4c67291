#pragma once

#include "mdfe/MDFe.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace varmet::mdfe {
class TMDFeW;
class TMDFeR;
} // namespace varmet::mdfe

namespace varmet::engine {

class DocumentoXml;

class TMotorDFe;
class TMotorMDFe;
class TConfiguracoesMDFe;
class TManifestos;

// One manifest of the engine: the document with its XML writer and reader, and the XML texts
// produced for it.
class Manifesto {
public:
    // A new item presets its document from the engine's configuration: model "58", layout
    // version, "MotorMDFe" as issuing program, environment and emission form.
    explicit Manifesto(TMotorMDFe& motor);
    ~Manifesto();
    Manifesto(const Manifesto&) = delete;
    Manifesto& operator=(const Manifesto&) = delete;
    // Copies the document and the texts of another item (of any engine).
    void Assign(const Manifesto& outro);

    mdfe::TMDFe& MDFe() { return mdfe_; }
    const mdfe::TMDFe& MDFe() const { return mdfe_; }
    mdfe::TMDFeW& MDFeW() { return *mdfeW_; }
    mdfe::TMDFeR& MDFeR() { return *mdfeR_; }
    TConfiguracoesMDFe& Configuracoes();

    // The last generated or loaded XML, always with the UTF-8 declaration in front. Setting it
    // also sets XMLAssinado: the same text when it holds a signature, else empty.
    const std::string& XMLOriginal() const { return xmlOriginal_; }
    void SetXMLOriginal(std::string_view xml);
    // The signed XML; signs the item first when it is still empty.
    const std::string& XMLAssinado();
    // XMLAssinado without signing.
    const std::string& XMLAssinadoAtual() const { return xmlAssinado_; }
    // Assigning reads the text into the document (LerXML).
    void SetXML(const std::string& xml) { LerXML(xml); }

    std::string NomeArq;               // the file loaded from or last saved to
    std::string Alertas;               // the writer's alerts of the last generation, one per line
    std::string ErroValidacao;         // last schema or signature failure
    std::string ErroValidacaoCompleto; // the same with the validator's message
    std::string ErroRegrasdeNegocios;  // last business-rule failures

    int cStat() const { return mdfe_.procMDFe.cStat; }
    const std::string& Msg() const { return mdfe_.procMDFe.xMotivo; }
    bool Confirmado() const;
    bool Processado() const;
    bool Cancelado() const;
    // The access key: the characters of infMDFe.Id after "MDFe" (digits, and the letters an
    // alphanumeric CNPJ may carry).
    std::string NumID() const;

    // Generates the XML with the writer and returns XMLOriginal.
    const std::string& GerarXML();
    // Checks the issuer against the certificate (unless a pre-signing handler is set), signs,
    // stores the signature and the QR code in the document, and saves when the settings say so.
    void Assinar();
    // Validates the modal part and the document against the schemas; raises on failure.
    void Validar();
    // Verifies the signature of the MDFe element; on failure fills ErroValidacao.
    bool VerificarAssinatura();
    // The business rules the authority checks first; on failure fills ErroRegrasdeNegocios.
    bool ValidarRegrasdeNegocios();
    // XMLOriginal := the text, read into the document.
    bool LerXML(std::string_view xml);
    // Generates when XMLOriginal is empty, names the file and writes it with the engine.
    bool GravarXML(const std::string& nomeArquivo = {}, const std::string& pathArquivo = {});
    // Generates when XMLOriginal is empty; the stream's content becomes XMLOriginal's bytes.
    bool GravarStream(std::string& stream);
    std::string CalcularNomeArquivoCompleto(std::string nomeArquivo = {}, std::string pathArquivo = {});

    void Imprimir();
    void ImprimirPDF();
    // E-mails the XML (named key + "-mdfe.xml") and, when asked and a DAMDFE component is
    // attached, its PDF, plus the given attachments.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>& sMensagem = {}, bool enviaPDF = true,
                     const std::vector<std::string>& sCC = {}, const std::vector<std::string>& anexos = {},
                     const std::vector<std::string>& sReplyTo = {});

private:
    void ValidarTexto(const std::string& texto);
    // XMLOriginal and XMLAssinado := a signed text.
    void DefinirAssinado(std::string xml);
    [[noreturn]] void FalhaDeValidacao(const std::string& cabecalho, const std::string& mensagem);

    TMotorMDFe& motor_;
    mdfe::TMDFe mdfe_;
    std::unique_ptr<mdfe::TMDFeW> mdfeW_;
    std::unique_ptr<mdfe::TMDFeR> mdfeR_;
    std::string xmlOriginal_;
    std::string xmlAssinado_;
    // The last text read (LerXML) or validated (ValidarTexto) and its reading form: validating
    // or checking the signature of the same text then does not make it again. leituraCarrega_:
    // ValidarTexto found it to load whole; the tree it loaded into is kept until the signature
    // check, which may work in it.
    std::string leituraDe_;
    std::string leitura_;
    bool leituraCarrega_ = false;
    std::unique_ptr<DocumentoXml> arvoreLeitura_;
};

// The manifests the engine works on, in order.
class TManifestos {
public:
    // The owner must be the MDF-e engine ("AOwner deve ser do tipo TMotorMDFe").
    explicit TManifestos(TMotorDFe* owner);
    TManifestos(const TManifestos&) = delete;
    TManifestos& operator=(const TManifestos&) = delete;

    static constexpr const char* kNamePath = "Manifesto";

    TMotorMDFe& Motor() const { return motor_; }
    TConfiguracoesMDFe& Configuracoes() const;

    Manifesto& Add();
    Manifesto& Insert(std::size_t indice);
    Manifesto& Items(std::size_t indice) { return *itens_.at(indice); }
    const Manifesto& Items(std::size_t indice) const { return *itens_.at(indice); }
    Manifesto& operator[](std::size_t indice) { return Items(indice); }
    // Copies the given item into position i.
    void SetItem(std::size_t indice, const Manifesto& item) { Items(indice).Assign(item); }
    std::size_t Count() const { return itens_.size(); }
    void Clear() { itens_.clear(); }

    void GerarMDFe();
    void Assinar();
    // The first failure raises.
    void Validar();
    bool VerificarAssinatura(std::string& erros);
    bool ValidarRegrasdeNegocios(std::string& erros);
    void Imprimir();
    void ImprimirPDF();
    // Each item in turn, while the result stays true; the argument's folder and file name go
    // to every item.
    bool GravarXML(const std::string& pathNomeArquivo = {});

    bool LoadFromFile(const std::string& caminho, bool aGerarMDFe = false);
    bool LoadFromStream(std::istream& stream, bool aGerarMDFe = false);
    // Adds one item per MDF-e (bare, or wrapped in mdfeProc) of the text; true when the
    // collection is not empty afterwards.
    bool LoadFromString(const std::string& xml, bool aGerarMDFe = false);

private:
    TMotorMDFe& motor_;
    std::vector<std::unique_ptr<Manifesto>> itens_;
};

} // namespace varmet::engine
