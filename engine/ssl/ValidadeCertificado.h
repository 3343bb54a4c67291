#pragma once

// How a certificate's validity looks to the operator on a given day, whatever store it came
// from: expired, expiring within kDiasAvisoVencimento days, or fine. The certificate picker
// marks expired certificates with it and the settings screen warns after a choice.

#include "engine/ssl/DadosCertificado.h"
#include "mdfe/DateTime.h"

#include <string>

namespace varmet::engine {

inline constexpr int kDiasAvisoVencimento = 30;

enum class ValidadeCertificado { Valido, VenceEmBreve, Vencido };

// Whole days from agora's date to the last day of validity (negative once that day has passed).
int DiasParaVencer(const TDadosCertificado& certificado, mdfe::DateTime agora);
ValidadeCertificado Validade(const TDadosCertificado& certificado, mdfe::DateTime agora);
// The warning for a chosen certificate; empty while it is fine.
std::string AvisoValidade(const TDadosCertificado& certificado, mdfe::DateTime agora);

} // namespace varmet::engine
