/*
 * Fills twelve entries of SubFormulariosMDFE with lambdas that open the cte, nfe, reboque, vale
 * pedágio, seguro and pagamento sub-forms, one new and one edit entry each. Each lambda forwards
 * the same data module and dialog service to that class's static Novo or Alterar.
 */
#include "screens/mdfe/SubFormulariosMDFE.h"

#include "screens/mdfe/FrmMDFEdocumentosCADASTRO.h"
#include "screens/mdfe/FrmMDFEpagamentoCADASTRO.h"
#include "screens/mdfe/FrmMDFEreboqueCADASTRO.h"
#include "screens/mdfe/FrmMDFEsegurosCADASTRO.h"
#include "screens/mdfe/FrmMDFEvalepedagioCADASTRO.h"

namespace varmet::screens {

SubFormulariosMDFE SubFormulariosPadrao(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    SubFormulariosMDFE s;
    // The lambdas capture a pointer to dtm rather than the reference, so dtm must outlive the
    // returned struct. The dialogos pointer is copied as given.
    data::TdtmMDFE* d = &dtm;
    s.cteNovo = [d, dialogos] { TfrmMDFEcteCADASTRO::Novo(*d, dialogos); };
    s.cteAlterar = [d, dialogos] { TfrmMDFEcteCADASTRO::Alterar(*d, dialogos); };
    s.nfeNovo = [d, dialogos] { TfrmMDFEnfeCADASTRO::Novo(*d, dialogos); };
    s.nfeAlterar = [d, dialogos] { TfrmMDFEnfeCADASTRO::Alterar(*d, dialogos); };
    s.reboqueNovo = [d, dialogos] { TfrmMDFEreboqueCADASTRO::Novo(*d, dialogos); };
    s.reboqueAlterar = [d, dialogos] { TfrmMDFEreboqueCADASTRO::Alterar(*d, dialogos); };
    s.valePedagioNovo = [d, dialogos] { TfrmMDFEvalepedagioCADASTRO::Novo(*d, dialogos); };
    s.valePedagioAlterar = [d, dialogos] { TfrmMDFEvalepedagioCADASTRO::Alterar(*d, dialogos); };
    s.seguroNovo = [d, dialogos] { TfrmMDFEsegurosCADASTRO::Novo(*d, dialogos); };
    s.seguroAlterar = [d, dialogos] { TfrmMDFEsegurosCADASTRO::Alterar(*d, dialogos); };
    s.pagamentoNovo = [d, dialogos] { TfrmMDFEpagamentoCADASTRO::Novo(*d, dialogos); };
    s.pagamentoAlterar = [d, dialogos] { TfrmMDFEpagamentoCADASTRO::Alterar(*d, dialogos); };
    return s;
}

} // namespace varmet::screens
