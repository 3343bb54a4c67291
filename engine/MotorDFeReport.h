#pragma once

#include <string>

namespace varmet::engine {

// How the item numbers of a report are formatted (the MDF-e layout prints no items).
enum class TDetFormato { tdetInteger, tdetMascara };

class TCasasDecimais {
public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    std::string MaskqCom = ",0.00";
    std::string MaskvUnCom = ",0.00";
    int qCom() const { return qCom_; }
    void SetqCom(int valor); // limited to 0..4
    int vUnCom() const { return vUnCom_; }
    void SetvUnCom(int valor); // limited to 0..10

private:
    int qCom_ = 2;
    int vUnCom_ = 2;
};

// Placement of a logo that takes the whole issuer block (report pixels).
struct TExpandeLogoMarcaConfig {
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

// Settings shared by the printed companions of fiscal documents: printer and job, PDF output,
// issuer contact lines, margins and logo. Plain values; the report layer reads them.
class TMotorDFeReport {
public:
    virtual ~TMotorDFeReport() = default;

    std::string Impressora; // empty: the current printer
    // The document name, with ".pdf" added when it has no extension.
    std::string NomeDocumento() const;
    void SetNomeDocumento(const std::string& valor) { nomeDocumento_ = valor; }
    int NumCopias() const { return numCopias_; }
    void SetNumCopias(int valor); // negative values are ignored
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;

    // The folder of the PDF files: the value set (trimmed), or "pdf" under the program folder
    // when empty; always ending with a separator.
    virtual std::string PathPDF() const;
    // A value with a file name (an extension) keeps only its folder; the name goes to
    // NomeDocumento.
    void SetPathPDF(const std::string& valor);
    // Full name of the last PDF written.
    const std::string& ArquivoPDF() const { return arquivoPDF_; }
    bool UsaSeparadorPathPDF = false;

    std::string Logo; // a file name, or the image data itself
    std::string Sistema = "Varmet";
    std::string Usuario;
    std::string Fax;
    std::string Site;
    std::string Email;
    double MargemInferior = 8;
    double MargemSuperior = 8;
    double MargemEsquerda = 6;
    double MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    TCasasDecimais CasasDecimais;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;

protected:
    void SetArquivoPDF(const std::string& valor) { arquivoPDF_ = valor; }
    // The folder part of PathPDF before any extension by a derived class.
    std::string PastaPDFBase() const;

private:
    std::string nomeDocumento_;
    int numCopias_ = 1;
    std::string pathPDF_;
    std::string arquivoPDF_;
};

} // namespace varmet::engine
