// varmet-cli mdfe cancelar NUMERO --serie S --empresa ID --justificativa TEXTO [--json]: the
// cancellation dialog's confirmation without the dialog.

#include "SessaoMDFe.h"

#include "lifecycle/Eventos.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso =
    "uso: varmet-cli mdfe cancelar NUMERO --serie S --empresa ID --justificativa TEXTO [--json]\n";

// The justification is required, and the series and company are required through LerIdentificacao.
// A missing one prints the usage and returns kErro before any session is opened.
int cancelar(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa", "--justificativa"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    if (!id || !o->tem("--justificativa")) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        // The event runs inside EventoDoAutorizado, and the cancellation uses the stored
        // authorisation protocol XML of the row as it was before the event.
        return EventoDoAutorizado(ctx, *id, texto, [&](SessaoMDFe& s, const LinhaMDFe& antes) {
            lifecycle::Cancelar(s.dtm(), antes.xmlProtocolo, o->valor("--justificativa"));
        });
    });
}

// Registered during static initialisation; the usage text is the line shown by help.
const bool registrado = RegistrarComando(
    {{"mdfe", "cancelar"},
     "mdfe cancelar NUMERO --serie S --empresa ID --justificativa TEXTO [--json]   cancela o manifesto autorizado",
     cancelar});

} // namespace
