#pragma once

// The dialogs of the trip events of an authorised manifest, opened from the maintenance list:
// "Incluir Condutor", "Incluir DF-e" and "Pagamento da Operação". Their "Confirmar" sends the
// event through lifecycle/EventosViagem; they close with OK only once the authority registered
// it, and stay open with the authority's refusal shown otherwise.

#include "ui/FrmDefaultClean.h"

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::screens {

class TfrmMDFEincluiCondutor final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    TfrmMDFEincluiCondutor(data::TdtmMDFE& dtm, std::string xmlAutorizado,
                           QWidget* parent = nullptr);
    // Shows the dialog modally; QDialog::Accepted once the event is registered.
    static int Inclui(data::TdtmMDFE& dtm, const std::string& xmlAutorizado);

    QLineEdit* edtNOME;
    QLineEdit* edtCPF;
    void Confirmar() override;

private:
    data::TdtmMDFE& dtm_;
    std::string xml_;
};

class TfrmMDFEincluiDFe final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    TfrmMDFEincluiDFe(data::TdtmMDFE& dtm, std::string xmlAutorizado, QWidget* parent = nullptr);
    static int Inclui(data::TdtmMDFE& dtm, const std::string& xmlAutorizado);

    QComboBox* cbxCarregaUF;
    QComboBox* cbxCarregaMunicipio;
    QComboBox* cbxDescargaUF;
    QComboBox* cbxDescargaMunicipio;
    QLineEdit* edtChave;
    QPushButton* btnIncluir;
    QPushButton* btnExcluir;
    // One row per NF-e: unloading municipality (its IBGE code as the item's data) and key.
    QTableWidget* grdNFe;
    void Confirmar() override;

private:
    void incluirNFe();
    data::TdtmMDFE& dtm_;
    std::string xml_;
};

class TfrmMDFEpagamentoOperacao final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    // Opens the manifest's editing sets (its payments) in the manifest's series.
    TfrmMDFEpagamentoOperacao(data::TdtmMDFE& dtm, std::string xmlAutorizado, int idMdfe,
                              int idSerie, QWidget* parent = nullptr);
    ~TfrmMDFEpagamentoOperacao() override;
    static int Informa(data::TdtmMDFE& dtm, const std::string& xmlAutorizado, int idMdfe,
                       int idSerie);

    QSpinBox* spnQtdViagens;
    QSpinBox* spnNroViagem;
    QPushButton* btnPagamentoIncluir;
    QPushButton* btnPagamentoAlterar;
    QPushButton* btnPagamentoExcluir;
    QTableView* grdPagamentos;
    void Confirmar() override;
    // Unless the event was registered, what was entered is undone and the sets are closed.
    void done(int resultado) override;

private:
    data::TdtmMDFE& dtm_;
    std::string xml_;
    bool registrado_ = false;
};

} // namespace varmet::screens
