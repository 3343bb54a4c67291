#pragma once

namespace varmet::data {

// What a record screen is doing, in this order. The manifest data module keeps one of these as
// its operation mode (TRegistroDefault while the company's default manifest is edited); the form
// framework uses the same values for its record screens.
enum class TOperacao { TIncluir, TEditar, TExcluir, TConsulta, TRegistroDefault };

} // namespace varmet::data
