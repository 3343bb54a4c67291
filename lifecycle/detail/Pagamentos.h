#pragma once

// The freight payments of a manifest (MDFE_PAGAMENTO with its components and instalments) as
// the layout's payment groups: read by the document builder from the reading sets and by the
// payment-of-operation event from the editing sets, which have the same columns.

#include "mdfe/MDFeRodo.h"

namespace varmet::data {
class DataSet;
}

namespace varmet::lifecycle::detail {

// Every row of `pagamentos` (walked from the first) with the rows its detail sets show for it.
void LerPagamentos(data::DataSet& pagamentos, data::DataSet& componentes, data::DataSet& parcelas,
                   mdfe::TinfPagCollection& destino);

} // namespace varmet::lifecycle::detail
