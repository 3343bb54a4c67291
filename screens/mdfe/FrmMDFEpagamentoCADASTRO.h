#pragma once

#include "screens/mdfe/FrmMDFESubCadastro.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::screens {

// "Pagamento do Frete": one payment of the manifest (tabMDFE_PAGAMENTO) with its components and
// instalments. The entry screen's "Pagamento" tab and the payment-of-operation dialog open it.
// "Confirmar" takes the payment whole (data::ConferirPagamento) or not at all.
class TfrmMDFEpagamentoCADASTRO final : public TfrmMDFESubCadastro {
    Q_OBJECT
public:
    TfrmMDFEpagamentoCADASTRO(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos);

    QLineEdit* edtNOME;
    QLineEdit* edtCNPJCPF;
    QLineEdit* edtID_ESTRANGEIRO;
    QLineEdit* edtVALOR_CONTRATO;
    QComboBox* cbxID_FORMA_PAGAMENTO;
    QCheckBox* chkALTO_DESEMPENHO;
    QLineEdit* edtVALOR_ADIANTAMENTO;
    QCheckBox* chkANTECIPA_ADIANTAMENTO;
    QComboBox* cbxID_TIPO_ANTECIPACAO;
    QLineEdit* edtBANCO;
    QLineEdit* edtAGENCIA;
    QLineEdit* edtCNPJ_IPEF;
    QLineEdit* edtPIX;

    QComboBox* cbxComponenteTipo;
    QLineEdit* edtComponenteValor;
    QLineEdit* edtComponenteDescricao;
    QPushButton* btnComponenteIncluir;
    QPushButton* btnComponenteExcluir;
    QTableView* grdComponentes;

    QDateEdit* dtpParcelaVencimento;
    QLineEdit* edtParcelaValor;
    QPushButton* btnParcelaIncluir;
    QPushButton* btnParcelaExcluir;
    QTableView* grdParcelas;

protected:
    bool PodeConfirmar() override;

private:
    // The payment is stored first: its lists link to it.
    bool prepararPagamento();
    void incluirComponente();
    void incluirParcela();
    void excluir(data::DataSet& lista);
    data::TdtmMDFE& dtm_;
};

} // namespace varmet::screens
