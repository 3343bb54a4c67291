// varmet-cli mdfe incluir-dfe NUMERO --serie S --empresa ID --carregamento IBGE
// --descarga IBGE:CHAVE[,CHAVE...] [--descarga ...] [--json]: the "Incluir DF-e" dialog's
// confirmation without the dialog. Each --descarga names an unloading municipality and the NF-e
// unloaded there.

#include "SessaoMDFe.h"

#include "lifecycle/EventosViagem.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso = "uso: varmet-cli mdfe incluir-dfe NUMERO --serie S --empresa ID --carregamento IBGE "
                             "--descarga IBGE:CHAVE[,CHAVE...] [--descarga ...] [--json]\n";

// "IBGE:CHAVE[,CHAVE...]": the NF-e of one unloading municipality.
void LerDescarga(const std::string& texto, std::vector<lifecycle::NFeIncluida>& destino) {
    // Splits at the first colon: the municipality code comes before it and the comma-separated
    // keys after. Example: "3550308:K1,K2" appends {3550308,"K1"} and {3550308,"K2"}.
    const auto doisPontos = texto.find(':');
    // Builds the error on demand, so every throw below reports the whole text as given.
    const auto formato = [&texto] {
        return ErroComando(kErro, "Informe --descarga como CODIGO_IBGE:CHAVE[,CHAVE...]: " + texto);
    };
    if (doisPontos == std::string::npos) throw formato();
    const int cMun = LerMunicipio(texto.substr(0, doisPontos));
    std::size_t inicio = doisPontos + 1;
    while (true) {
        const auto virgula = texto.find(',', inicio);
        const std::string chave = texto.substr(inicio, virgula == std::string::npos ? std::string::npos : virgula - inicio);
        // An empty or all-space key is an error, for example "3550308:" or "3550308:K1,". Keys are
        // not trimmed, so " K2" keeps its space.
        if (chave.find_first_not_of(' ') == std::string::npos) throw formato();
        destino.push_back({cMun, chave});
        if (virgula == std::string::npos) break;
        inicio = virgula + 1;
    }
}

int incluirDFe(Contexto& ctx) {
    // --descarga may be repeated: taken out before the other options are read.
    std::vector<std::string> descargas, resto;
    // Each --descarga takes the next argument, and every other argument goes to resto in order. A
    // trailing --descarga with no value empties the list, so the check below reports usage.
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] != "--descarga") {
            resto.push_back(ctx.args[i]);
        } else if (i + 1 < ctx.args.size()) {
            descargas.push_back(ctx.args[++i]);
        } else {
            descargas.clear();
            break;
        }
    }
    // Only the remaining arguments are parsed as ordinary options, because repeated --descarga
    // values have already been taken out.
    const auto o = LerOpcoes(resto, {"--serie", "--empresa", "--carregamento"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    if (!id || !o->tem("--carregamento") || descargas.empty()) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        lifecycle::InclusaoDFe dados;
        // Codes and keys are parsed inside Executar's callback, so their ErroComando is reported
        // by it before any event is sent.
        dados.cMunCarrega = LerMunicipio(o->valor("--carregamento"));
        for (const std::string& d : descargas) LerDescarga(d, dados.documentos);
        return EventoDoAutorizado(ctx, *id, texto, [&](SessaoMDFe& s, const LinhaMDFe& antes) {
            // Every municipality and key pair is sent in one inclusion event with the loading
            // municipality.
            lifecycle::IncluirDFe(s.dtm(), antes.xmlProtocolo, dados);
        });
    });
}

// Registered under "mdfe incluir-dfe".
const bool registrado = RegistrarComando(
    {{"mdfe", "incluir-dfe"},
     "mdfe incluir-dfe NUMERO --serie S --empresa ID --carregamento IBGE --descarga IBGE:CHAVE[,CHAVE...] "
     "[--descarga ...] [--json]   inclui NF-e no manifesto autorizado",
     incluirDFe});

} // namespace
