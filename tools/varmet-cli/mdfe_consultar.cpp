// varmet-cli mdfe consultar NUMERO --serie S --empresa ID [--json]: the situation query of a
// stored manifest, storing what the authority says as the screen does; an open manifest whose
// last attempt left a key gets the authorisation the authority holds for it.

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
        // An open manifest is asked about the key its last attempt left (the recovery of an
        // authorisation whose answer never arrived); ConsultarSituacao says when there is none.
        SessaoMDFe::ExigirSituacao(antes, "AEFC");
        const lifecycle::ResultadoConsulta r = lifecycle::ConsultarSituacao(s.dtm(), id->numero, id->serie);
        const auto& consulta = s.dtm().MotorMDFe.WebServices().Consulta;
        // The error notice: an answer that cannot be stored, or a key the authority does not know
        // for a manifest it authorised. An open manifest's unknown key is an answer: it may be
        // sent again, and the row stays open.
        if (r.aviso.icone == config::Icone::Erro) {
            throw ErroComando(r.cStat > 0 ? kRecusado : kErro, Terminal(r.aviso.texto), r.cStat, consulta.XMotivo);
        }
        ctx.err << Terminal(r.aviso.texto) << '\n';
        const LinhaMDFe linha = s.Linha(id->numero, id->serie);
        texto << "Chave: " << (linha.chave.empty() ? consulta.MDFeChave() : linha.chave)
              << "\nSituação: " << lifecycle::DescricaoSituacao(linha.situacao) << "\nStatus: " << r.cStat << " - "
              << consulta.XMotivo << "\nProtocolo: " << linha.protocolo << '\n';
        return Resumo(linha, r.cStat, consulta.XMotivo);
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "consultar"},
     "mdfe consultar NUMERO --serie S --empresa ID [--json]   consulta a situação do manifesto na SEFAZ",
     consultar});

} // namespace
