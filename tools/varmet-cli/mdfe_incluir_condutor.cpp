// varmet-cli mdfe incluir-condutor NUMERO --serie S --empresa ID --nome NOME --cpf CPF [--json]:
// the "Incluir Condutor" dialog's confirmation without the dialog.

#include "SessaoMDFe.h"

#include "lifecycle/EventosViagem.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso =
    "uso: varmet-cli mdfe incluir-condutor NUMERO --serie S --empresa ID --nome NOME --cpf CPF [--json]\n";

int incluirCondutor(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa", "--nome", "--cpf"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    // Name and CPF must both be given; their content is not checked here.
    if (!id || !o->tem("--nome") || !o->tem("--cpf")) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        return EventoDoAutorizado(ctx, *id, texto, [&](SessaoMDFe& s, const LinhaMDFe& antes) {
            // The driver is passed as {name, CPF}, together with the authorisation protocol XML of
            // the row as it was before the event.
            lifecycle::IncluirCondutor(s.dtm(), antes.xmlProtocolo, {o->valor("--nome"), o->valor("--cpf")});
        });
    });
}

// Registered under "mdfe incluir-condutor"; the text after the usage is the help description.
const bool registrado = RegistrarComando(
    {{"mdfe", "incluir-condutor"},
     "mdfe incluir-condutor NUMERO --serie S --empresa ID --nome NOME --cpf CPF [--json]   "
     "inclui um condutor no manifesto autorizado",
     incluirCondutor});

} // namespace
