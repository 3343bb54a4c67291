// varmet-cli mdfe consultar NUMERO --serie S --empresa ID [--json]: the situation query of a
// stored manifest, storing what the authority says as the screen does.

#include "SessaoMDFe.h"

#include "engine/WebServicesMDFe.h"
#include "lifecycle/Manutencao.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso = "uso: varmet-cli mdfe consultar NUMERO --serie S --empresa ID [--json]\n";

int consultar(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    if (!id) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        SessaoMDFe s(id->empresa);
        const LinhaMDFe antes = s.Linha(id->numero, id->serie);
        SessaoMDFe::ExigirSituacao(antes, "EFC");
        const lifecycle::ResultadoConsulta r =
            lifecycle::ConsultarSituacao(s.dtm(), id->numero, id->serie, antes.xmlProtocolo);
        const auto& consulta = s.dtm().MotorMDFe.WebServices().Consulta;
        const bool conhecida = r.gravado || r.cStat == 132;
        if (!conhecida) {
            const std::string mensagem = Terminal(r.aviso.texto);
            throw ErroComando(r.cStat > 0 ? kRecusado : kErro, mensagem, r.cStat, consulta.XMotivo);
        }
        ctx.err << Terminal(r.aviso.texto) << '\n';
        const LinhaMDFe linha = s.Linha(id->numero, id->serie);
        texto << "Chave: " << linha.chave << "\nSituação: " << lifecycle::DescricaoSituacao(linha.situacao)
              << "\nStatus: " << r.cStat << " - " << consulta.XMotivo << "\nProtocolo: " << linha.protocolo << '\n';
        return Resumo(linha, r.cStat, consulta.XMotivo);
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "consultar"},
     "mdfe consultar NUMERO --serie S --empresa ID [--json]   consulta a situação do manifesto na SEFAZ",
     consultar});

} // namespace
