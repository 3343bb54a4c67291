#pragma once

// "E-Mail": sends one authorised manifest to a recipient, with its XML and optionally its
// DAMDFE as PDF (lifecycle/Email). The maintenance list opens it on the current row; it closes
// as confirmed after a successful send and stays open after a failure. While it sends, the
// progress shows at its foot and its controls wait.

#include "ui/FrmDefaultClean.h"

#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::ui {
class PainelAndamento;
}

namespace varmet::screens {

class TfrmENVIARemail final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    TfrmENVIARemail(data::TdtmMDFE& dtm, std::string xmlAutorizado, QWidget* parent = nullptr);

    // Shows the dialog modally for the manifest's authorised XML (raises when there is none:
    // nothing to send). The e-mail argument is not shown: the recipient field starts empty.
    static int EnviarEMAIL(data::TdtmMDFE& dtm, const std::string& xml, const std::string& email);

    QLineEdit* edtEMAILdestinatario;
    QCheckBox* chkPDF;
    QCheckBox* chkCONFIRMACAO;
    QRadioButton* rbdRETRATO;
    QRadioButton* rdbPAISAGEM;
    ui::PainelAndamento* pnlAndamento;

    void Confirmar() override;

private:
    data::TdtmMDFE& dtm_;
    std::string xml_;
};

} // namespace varmet::screens
