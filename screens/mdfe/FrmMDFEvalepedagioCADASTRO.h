#pragma once

#include "screens/mdfe/FrmMDFESubCadastro.h"

class QLineEdit;

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::screens {

// "Vale pedágio": one toll voucher of the manifest (tabMDFE_VALEPEDAGIO). "Confirmar" asks
// before posting.
class TfrmMDFEvalepedagioCADASTRO final : public TfrmMDFESubCadastro {
    Q_OBJECT
public:
    TfrmMDFEvalepedagioCADASTRO(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos);
    static void Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos);

    QLineEdit* edtCNPJFORN;
    QLineEdit* edtNCOMPRA;
    QLineEdit* edtCNPJPG;
    QLineEdit* edtVALOR;

protected:
    bool PodeConfirmar() override;
};

} // namespace varmet::screens
