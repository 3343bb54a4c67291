// varmet-cli servico status --empresa ID [--json]: the screen's "Consultar status do WebService"
// with the company's settings.

#include "SessaoMDFe.h"

#include "engine/WebServicesMDFe.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Manutencao.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

int status(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--empresa"});
    // Any positional argument, or a missing or non-integer --empresa, leads to the usage message.
    const auto empresa = o && o->posicionais.empty() ? Inteiro(o->valor("--empresa")) : std::nullopt;
    if (!empresa) {
        ctx.err << "uso: varmet-cli servico status --empresa ID [--json]\n";
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        SessaoMDFe s(*empresa);
        lifecycle::Configurar(s.dtm());
        auto& st = s.dtm().MotorMDFe.WebServices().StatusServico;
        // Sends the status query with the company's configured settings.
        st.Executar();
        const std::string aviso = Terminal(lifecycle::AvisoStatusServico(st).texto);
        // Only cStat 107 counts as success. Any other answer becomes a refusal; with no status
        // (zero or below) it becomes a general error. Both carry the warning text.
        if (st.cStat != 107) throw ErroComando(st.cStat > 0 ? kRecusado : kErro, aviso, st.cStat, st.xMotivo);
        texto << aviso << '\n';
        // The JSON answer also carries TMed, as the service returned it.
        return nlohmann::json{{"cStat", st.cStat}, {"xMotivo", st.xMotivo}, {"tMed", st.TMed}};
    });
}

const bool registrado = RegistrarComando(
    {{"servico", "status"}, "servico status --empresa ID [--json]   consulta o status do serviço do MDF-e", status});

} // namespace
