// varmet-cli mdfe cancelar NUMERO --serie S --empresa ID --justificativa TEXTO [--json]: the
// cancellation dialog's confirmation without the dialog.

#include "SessaoMDFe.h"

#include "engine/WebServicesMDFe.h"
#include "lifecycle/Eventos.h"
#include "lifecycle/Manutencao.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso =
    "uso: varmet-cli mdfe cancelar NUMERO --serie S --empresa ID --justificativa TEXTO [--json]\n";

int cancelar(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa", "--justificativa"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    if (!id || !o->tem("--justificativa")) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        SessaoMDFe s(id->empresa);
        const LinhaMDFe antes = s.Linha(id->numero, id->serie);
        SessaoMDFe::ExigirSituacao(antes, "E");
        ExecutarEvento(s.dtm(), [&] {
            return lifecycle::Cancelar(s.dtm(), antes.xmlProtocolo, o->valor("--justificativa"));
        });
        ctx.err << Terminal(s.UltimaMensagem()) << '\n';
        const LinhaMDFe linha = s.Linha(id->numero, id->serie);
        const auto& ret = s.dtm().MotorMDFe.WebServices().EnvEvento.EventoRetorno.retEvento[0];
        texto << "Chave: " << linha.chave << "\nSituação: " << lifecycle::DescricaoSituacao(linha.situacao)
              << "\nStatus: " << ret.cStat << " - " << ret.xMotivo << "\nProtocolo do evento: " << ret.nProt << '\n';
        auto resumo = Resumo(linha, ret.cStat, ret.xMotivo);
        resumo["protocoloEvento"] = ret.nProt;
        return resumo;
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "cancelar"},
     "mdfe cancelar NUMERO --serie S --empresa ID --justificativa TEXTO [--json]   cancela o manifesto autorizado",
     cancelar});

} // namespace
