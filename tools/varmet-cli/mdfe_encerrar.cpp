// varmet-cli mdfe encerrar NUMERO --serie S --empresa ID [--uf UF --municipio IBGE]
// [--data AAAA-MM-DD] [--json]: the closing dialog's confirmation without the dialog; by default
// today, in the first unloading municipality.

#include "SessaoMDFe.h"

#include "lifecycle/Eventos.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/UF.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso = "uso: varmet-cli mdfe encerrar NUMERO --serie S --empresa ID "
                             "[--uf UF --municipio IBGE] [--data AAAA-MM-DD] [--json]\n";

// AAAA-MM-DD, a real date.
std::optional<mdfe::DateTime> Data(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    const auto a = Inteiro(t.substr(0, 4)), m = Inteiro(t.substr(5, 2)), d = Inteiro(t.substr(8, 2));
    mdfe::DateTime data;
    if (!a || !m || !d || !mdfe::DateTime::tryFromParts(*a, *m, *d, 0, 0, 0, 0, data)) return std::nullopt;
    return data;
}

int encerrar(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa", "--uf", "--municipio", "--data"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    if (!id || o->tem("--uf") != o->tem("--municipio")) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        lifecycle::LocalEncerramento local;
        if (o->tem("--municipio")) {
            const std::string uf = o->valor("--uf");
            const auto cMun = Inteiro(o->valor("--municipio"));
            if (!cMun || !mdfe::IsValidMunicipalityCode(*cMun))
                throw ErroComando(kErro, "Código de município inválido: " + o->valor("--municipio"));
            if (!mdfe::IsValidStateAbbrev(uf) || mdfe::CodeOfState(uf) != *cMun / 100000)
                throw ErroComando(kErro, "O município " + o->valor("--municipio") + " não pertence à UF " + uf + ".");
            local.cMun = *cMun;
        }
        if (o->tem("--data")) {
            const auto data = Data(o->valor("--data"));
            if (!data) throw ErroComando(kErro, "Data de encerramento inválida: " + o->valor("--data"));
            if (*data > mdfe::DateTime::now()) throw ErroComando(kErro, "A data de encerramento não pode ser futura.");
            local.dtEnc = *data;
        }
        SessaoMDFe s(id->empresa);
        const LinhaMDFe antes = s.Linha(id->numero, id->serie);
        SessaoMDFe::ExigirSituacao(antes, "E");
        ExecutarEvento(s.dtm(), [&] { return lifecycle::Encerrar(s.dtm(), antes.xmlProtocolo, local); });
        return RespostaEvento(ctx, s, *id, texto);
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "encerrar"},
     "mdfe encerrar NUMERO --serie S --empresa ID [--uf UF --municipio IBGE] [--data AAAA-MM-DD] [--json]   "
     "encerra o manifesto autorizado",
     encerrar});

} // namespace
