// varmet-cli damdfe pdf|evento (and a lifecycle command asked for a PDF): runs varmet-damdfe
// (beside this executable) with the same arguments, in this process's place: its output and
// exit status are the command's.

#include "ComandosDamdfe.h"
#include "Comando.h"
#include "PdfDAMDFe.h"

#include "config/ProgramFolder.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace {

// Runs varmet-damdfe with the command's words and arguments in this process's place.
int repassarComando(varmet::cli::Contexto& ctx, const std::vector<std::string>& palavras) {
    const std::string programa =
        (varmet::config::ExecutableFolder() / varmet::cli::kExecutavelDamdfe).string();
    std::vector<std::string> args = {varmet::cli::kExecutavelDamdfe};
    args.insert(args.end(), palavras.begin(), palavras.end());
    args.insert(args.end(), ctx.args.begin(), ctx.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ctx.out.flush();
    ctx.err.flush();
    ::execv(programa.c_str(), argv.data());
    ctx.err << "varmet-cli: não foi possível executar \"" << programa
            << "\": " << std::strerror(errno) << '\n';
    return 2;
}

varmet::cli::Execucao repassar(const char* subcomando) {
    return [subcomando](varmet::cli::Contexto& ctx) {
        return repassarComando(ctx, {"damdfe", subcomando});
    };
}

const bool registrado0 = varmet::cli::RegistrarRepasseParaPintura(repassarComando);
const bool registrado1 = varmet::cli::RegistrarComando(
    {{"damdfe", "pdf"}, varmet::cli::kAjudaDamdfePdf, repassar("pdf")});
const bool registrado2 = varmet::cli::RegistrarComando(
    {{"damdfe", "evento"}, varmet::cli::kAjudaDamdfeEvento, repassar("evento")});

} // namespace
