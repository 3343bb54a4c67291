#pragma once

// "Importar Certificado Digital": brings a PKCS#12 file (PFX/P12) into the user's certificate
// store. The operator chooses the file and types its password; "Importar" opens the file, shows
// its holder, CNPJ, issuer and validity, asks for confirmation and stores it. The store's own
// check refuses a wrong password, a file that is not a certificate, a certificate without its
// private key and an expired one, and leaves the store unchanged then.

#ifndef Q_MOC_RUN
#include "engine/ssl/DadosCertificado.h"
#endif
#include "ui/FrmDefaultClean.h"

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace varmet::screens {

class TfrmImportarCertificado final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    // cnpjEmpresa: the current company's CNPJ, to warn about a certificate of another company.
    TfrmImportarCertificado(config::Dialogos& dialogos, std::string cnpjEmpresa,
                            QWidget* parent = nullptr);

    // Folder of the certificate store (empty: the user's store).
    std::string PastaRepositorio;
    // The file dialog; returns the chosen path, empty when cancelled. Tests replace it.
    std::function<std::string()> EscolherArquivo;

    QLineEdit* edtArquivo;
    QPushButton* btnProcurar;
    QLineEdit* edtSenha;
    QLabel* lblTitular;
    QLabel* lblCNPJ;
    QLabel* lblEmissor;
    QLabel* lblValidade;

    void Confirmar() override;

    // After an accepted import: the stored certificate and the password it was opened with.
    const engine::TDadosCertificado& Importado() const { return importado_; }
    const std::string& Senha() const { return senha_; }

private:
    void mostrar(const engine::TDadosCertificado& dados);

    std::string cnpjEmpresa_;
    engine::TDadosCertificado importado_;
    std::string senha_;
};

} // namespace varmet::screens
