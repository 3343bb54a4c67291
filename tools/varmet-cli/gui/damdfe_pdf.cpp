// varmet-cli damdfe pdf ARQUIVO [--pasta P] [--cancelado] [--encerrado]: writes the DAMDFE of
// each MDF-e of an MDF-e or mdfeProc file as PDF (key + "-mdfe.pdf") and prints the file names.

#include "tools/varmet-cli/Comando.h"
#include "tools/varmet-cli/ComandosDamdfe.h"
#include "tools/varmet-cli/gui/AplicacaoGui.h"

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "report/MotorMDFeDAMDFeRL.h"

#include <ostream>

namespace {

constexpr const char* kUso =
    "uso: varmet-cli damdfe pdf ARQUIVO [--pasta PASTA] [--cancelado] [--encerrado]\n"
    "     (PASTA padrão: \"pdf\" na pasta do programa)\n";

// Flags may appear anywhere. A second file, an unknown "--" word, or --pasta with no value after
// it is a usage error with exit 2.
int pdf(varmet::cli::Contexto& ctx) {
    std::string arquivo, pasta;
    bool cancelado = false, encerrado = false;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const auto& a = ctx.args[i];
        if (a == "--pasta" && i + 1 < ctx.args.size()) {
            pasta = ctx.args[++i];
        } else if (a == "--cancelado") {
            cancelado = true;
        } else if (a == "--encerrado") {
            encerrado = true;
        } else if (arquivo.empty() && !a.starts_with("--")) {
            arquivo = a;
        } else {
            ctx.err << kUso;
            return 2;
        }
    }
    if (arquivo.empty()) {
        ctx.err << kUso;
        return 2;
    }
    // app is kept until the function returns, so painting happens while the application object
    // exists; it is null when an application already exists.
    const auto app = varmet::cli::AplicacaoParaPintar();
    try {
        varmet::engine::TMotorMDFe motor;
        varmet::report::TMotorMDFeDAMDFeRL damdfe;
        damdfe.SetMotorMDFe(&motor);
        damdfe.SetPathPDF(pasta);
        // The cancelled and closed marks apply to every manifest in the file.
        damdfe.Cancelada = cancelado;
        damdfe.Encerrado = encerrado;
        auto& manifestos = motor.Manifestos();
        // A file with no manifest that can be loaded exits with 1 and the message on standard
        // output.
        if (!manifestos.LoadFromFile(arquivo)) {
            ctx.out << "MDF-e não encontrado no arquivo\n";
            return 1;
        }
        // Each manifest is painted in turn, and ArquivoPDF is read right after each one, so every
        // name printed is that manifest's file.
        for (std::size_t i = 0; i < manifestos.Count(); ++i) {
            manifestos.Items(i).ImprimirPDF();
            ctx.out << damdfe.ArquivoPDF() << '\n';
        }
    } catch (const std::exception& e) {
        ctx.err << e.what() << '\n';
        return 2;
    }
    return 0;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"damdfe", "pdf"}, varmet::cli::kAjudaDamdfePdf, pdf});

} // namespace
