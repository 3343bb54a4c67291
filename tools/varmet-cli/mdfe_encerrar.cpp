// varmet-cli mdfe encerrar NUMERO --serie S --empresa ID [--uf UF --municipio IBGE]
// [--data AAAA-MM-DD] [--json]: the closing dialog's confirmation without the dialog; by default
// today, in the first unloading municipality.

#include "SessaoMDFe.h"

#include "lifecycle/Eventos.h"
#include "mdfe/UF.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso = "uso: varmet-cli mdfe encerrar NUMERO --serie S --empresa ID "
                             "[--uf UF --municipio IBGE] [--data AAAA-MM-DD] [--json]\n";

int encerrar(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa", "--uf", "--municipio", "--data"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    // --uf and --municipio must come together; only one of them is a usage error.
    if (!id || o->tem("--uf") != o->tem("--municipio")) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        // Without --municipio or --data, the matching fields of local keep the defaults of
        // LocalEncerramento.
        lifecycle::LocalEncerramento local;
        if (o->tem("--municipio")) {
            const std::string uf = o->valor("--uf");
            const int cMun = LerMunicipio(o->valor("--municipio"));
            // The first two digits of a seven-digit IBGE municipality code are its state's code.
            // Example: 3550308 / 100000 = 35, which must equal the code of the given UF.
            if (!mdfe::IsValidStateAbbrev(uf) || mdfe::CodeOfState(uf) != cMun / 100000)
                throw ErroComando(kErro, "O município " + o->valor("--municipio") + " não pertence à UF " + uf + ".");
            local.cMun = cMun;
        }
        if (o->tem("--data")) {
            const auto data = LerData(o->valor("--data"));
            if (!data) throw ErroComando(kErro, "Data de encerramento inválida: " + o->valor("--data"));
            // The date must not be after the current moment. Every check here runs before
            // EventoDoAutorizado, so bad input never reaches the event.
            if (*data > mdfe::DateTime::now()) throw ErroComando(kErro, "A data de encerramento não pode ser futura.");
            local.dtEnc = *data;
        }
        return EventoDoAutorizado(ctx, *id, texto, [&](SessaoMDFe& s, const LinhaMDFe& antes) {
            // Closing uses the authorisation protocol XML of the stored row and the place and date
            // gathered above.
            lifecycle::Encerrar(s.dtm(), antes.xmlProtocolo, local);
        });
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "encerrar"},
     "mdfe encerrar NUMERO --serie S --empresa ID [--uf UF --municipio IBGE] [--data AAAA-MM-DD] [--json]   "
     "encerra o manifesto autorizado",
     encerrar});

} // namespace
