/*
 * Declares the insurance form: fields bound to tabMDFE_SEGUROS, plus an endorsement list that
 * incluirAverbacao and excluirAverbacao edit through dtm_.
 */
#pragma once

#include "screens/mdfe/FrmMDFESubCadastro.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::screens {

// "Seguros": one insurance row of the manifest (tabMDFE_SEGUROS) with its endorsements.
class TfrmMDFEsegurosCADASTRO final : public TfrmMDFESubCadastro {
    Q_OBJECT
public:
    TfrmMDFEsegurosCADASTRO(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos);

    QLineEdit* edtNOME;
    QLineEdit* edtAPOLICE;
    QLineEdit* edtCNPJ;
    QComboBox* cbxID_RESPONSAVEL;
    QLineEdit* edtID_CNPJCPF;
    // Not bound to any field; incluirAverbacao copies its text into NAVER of the new list row.
    QLineEdit* edtAverbacao;
    QPushButton* btnAverbacaoIncluir;
    QPushButton* btnAverbacaoExcluir;
    QTableView* grdAverbacao;

private:
    void incluirAverbacao();
    void excluirAverbacao();
    // Gives the endorsement steps both the policy and its list.
    data::TdtmMDFE& dtm_;
};

} // namespace varmet::screens
