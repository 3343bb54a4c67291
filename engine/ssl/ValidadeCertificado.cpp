/*
 * Classifies a certificate's expiry against a given moment and turns that into the operator's
 * warning text. Validade checks the full expiry moment first, then counts whole days with
 * DiasParaVencer to choose between a near-expiry warning and a valid certificate. AvisoValidade
 * formats the date and picks its message from that classification.
 */
#include "engine/ssl/ValidadeCertificado.h"

namespace varmet::engine {

int DiasParaVencer(const TDadosCertificado& certificado, mdfe::DateTime agora) {
    const std::int64_t ms =
        certificado.DataVenc.date().milliseconds() - agora.date().milliseconds();
    // Integer division by a day's milliseconds; an expiry date ten days after agora's date gives
    // 864,000,000 ms, so 10.
    return static_cast<int>(ms / 86'400'000);
}

ValidadeCertificado Validade(const TDadosCertificado& certificado, mdfe::DateTime agora) {
    // A null expiry counts as expired, and the comparison uses the full date-time, so a
    // certificate ending earlier today is Vencido before any day count.
    if (certificado.DataVenc.isNull() || certificado.DataVenc <= agora)
        return ValidadeCertificado::Vencido;
    // With kDiasAvisoVencimento at 30, 30 days left warns and 31 is Valido.
    if (DiasParaVencer(certificado, agora) <= kDiasAvisoVencimento)
        return ValidadeCertificado::VenceEmBreve;
    return ValidadeCertificado::Valido;
}

std::string AvisoValidade(const TDadosCertificado& certificado, mdfe::DateTime agora) {
    const std::string data = certificado.DataVenc.format("dd/mm/yyyy");
    switch (Validade(certificado, agora)) {
    case ValidadeCertificado::Vencido:
        return "O certificado escolhido venceu em " + data +
               " e não pode mais assinar documentos.";
    case ValidadeCertificado::VenceEmBreve: {
        const int dias = DiasParaVencer(certificado, agora);
        // Only 0 to 30 reach here, because expired certificates returned above.
        const std::string prazo = dias == 0   ? "vence hoje"
                                  : dias == 1 ? "vence amanhã"
                                              : "vence em " + std::to_string(dias) + " dias";
        return "O certificado escolhido " + prazo + " (" + data +
               "). Providencie a renovação para não interromper a emissão.";
    }
    case ValidadeCertificado::Valido:
        break;
    }
    // An empty string means no warning.
    return {};
}

} // namespace varmet::engine
