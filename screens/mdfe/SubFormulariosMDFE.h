#pragma once

#include "screens/mdfe/FrmMDFEcadastro.h"

namespace varmet::screens {

// The sub-forms the manifest entry screen opens from its lists: each entry calls the sub-form
// class's Novo or Alterar on the manifest data module's current rows. Entries whose sub-form is
// not part of the program leave the list's button without effect.
SubFormulariosMDFE SubFormulariosPadrao(data::TdtmMDFE& dtm, config::Dialogos* dialogos);

} // namespace varmet::screens
