#pragma once

// "E-Mail" for the accounting office: the XML of the manifests the current company had
// authorised in a period, packed into a ZIP file chosen by the operator and e-mailed
// (lifecycle/ExportacaoXml). The main window opens it. It stays open after sending; the
// recipient is read from and written back to the configuration file. While it works, the
// progress shows at its foot and its controls wait.

#ifndef Q_MOC_RUN
#include "lifecycle/ExportacaoXml.h"
#endif
#include "ui/FrmDefaultClean.h"

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::ui {
class PainelAndamento;
}

namespace varmet::screens {

class TfrmXMLgeracao final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    // damdfe: the component that draws the PDFs (the program's report component).
    TfrmXMLgeracao(data::TdtmMDFE& dtm, std::unique_ptr<engine::TDAMDFeClass> damdfe,
                   QWidget* parent = nullptr);

    // Creates the dialog with the program's DAMDFE, shows it modally and frees it.
    static void Gerar(data::TdtmMDFE& dtm, const std::string& email);

    QLineEdit* edtEMAILdestinatario;
    QDateEdit* edtDataInicial;
    QDateEdit* edtDataFinal;
    QCheckBox* chkCONFIRMACAO;
    QCheckBox* chkAnexarPDF;
    ui::PainelAndamento* pnlAndamento;

    // The file dialog ("Criar novo arquivo de backup"); tests replace it.
    lifecycle::TExportacaoXml::EscolherArquivo EscolherArquivo;
    lifecycle::TExportacaoXml& Exportacao() { return exportacao_; }

    void Confirmar() override;
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    std::optional<std::string> escolherArquivo(const std::string& proposto);

    data::TdtmMDFE& dtm_;
    lifecycle::TExportacaoXml exportacao_;
    bool mostrado_ = false;
};

} // namespace varmet::screens
