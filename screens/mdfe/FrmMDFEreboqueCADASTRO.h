#pragma once

#include "screens/mdfe/FrmMDFESubCadastro.h"

class QComboBox;
class QLineEdit;

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::screens {

// "Reboque": one trailer of the manifest (tabMDFE_REBOQUE). The trailer's body type is kept in
// ID_TIPO_RODADO.
class TfrmMDFEreboqueCADASTRO final : public TfrmMDFESubCadastro {
    Q_OBJECT
public:
    TfrmMDFEreboqueCADASTRO(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos);

    QLineEdit* edtINTT;
    QLineEdit* edtPLACA;
    QLineEdit* edtCAPKG;
    QLineEdit* edtTARA;
    QLineEdit* edtCAPM3;
    QLineEdit* edtRENAVAN;
    QComboBox* cbxID_TIPO_RODADO;
    QComboBox* cbxUF;
};

} // namespace varmet::screens
