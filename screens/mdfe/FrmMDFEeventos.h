#pragma once

// The two small dialogs that end an authorised manifest: cancellation (with the operator's
// justification) and closing (showing the manifest's number, series and emission). Their
// "Confirmar" sends the event through lifecycle/Eventos; they close with OK only when the
// authority registered it.

#include "ui/FrmDefaultClean.h"

#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::screens {

class TfrmMDFEcancela final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    TfrmMDFEcancela(data::TdtmMDFE& dtm, std::string xmlAutorizado, QWidget* parent = nullptr);
    // Shows the dialog modally; QDialog::Accepted after a registered cancellation.
    static int Cancela(data::TdtmMDFE& dtm, const std::string& xmlAutorizado);

    QPlainTextEdit* memJustificativa;
    void Confirmar() override;

private:
    data::TdtmMDFE& dtm_;
    std::string xml_;
};

class TfrmMDFEencerramento final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    TfrmMDFEencerramento(data::TdtmMDFE& dtm, std::string xmlAutorizado,
                         QWidget* parent = nullptr);
    // Shows the dialog modally; QDialog::Accepted after a registered closing.
    static int Encerra(data::TdtmMDFE& dtm, const std::string& xmlAutorizado);

    QLineEdit* edtID_MODELO;
    QLineEdit* edtID_SERIE;
    QLineEdit* edtID_MDFE;
    QLineEdit* edtDATA_HORA;
    void Confirmar() override;

private:
    data::TdtmMDFE& dtm_;
    std::string xml_;
};

} // namespace varmet::screens
