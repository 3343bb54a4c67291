// varmet-cli damdfe evento ARQUIVO [--mdfe ARQUIVO_MDFE] [--pasta P]: writes the report of the
// event of an eventoMDFe or procEventoMDFe file as PDF (event Id + "-procEventoMDFe.pdf"), with
// the manifest of the same key when its file is given, and prints the file name.

#include "tools/varmet-cli/Comando.h"
#include "tools/varmet-cli/ComandosDamdfe.h"
#include "tools/varmet-cli/gui/AplicacaoGui.h"

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "report/MotorMDFeDAMDFeRL.h"

#include <ostream>

namespace {

constexpr const char* kUso =
    "uso: varmet-cli damdfe evento ARQUIVO [--mdfe ARQUIVO_MDFE] [--pasta PASTA]\n"
    "     (PASTA padrão: \"pdf\" na pasta do programa)\n";

int evento(varmet::cli::Contexto& ctx) {
    std::string arquivo, manifesto, pasta;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const auto& a = ctx.args[i];
        if (a == "--pasta" && i + 1 < ctx.args.size()) {
            pasta = ctx.args[++i];
        } else if (a == "--mdfe" && i + 1 < ctx.args.size()) {
            manifesto = ctx.args[++i];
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
    const auto app = varmet::cli::AplicacaoParaPintar();
    try {
        varmet::engine::TMotorMDFe motor;
        varmet::report::TMotorMDFeDAMDFeRL damdfe;
        damdfe.SetMotorMDFe(&motor);
        damdfe.SetPathPDF(pasta);
        if (!motor.EventoMDFe().LerXML(arquivo) || motor.EventoMDFe().Evento.Empty()) {
            ctx.out << "Evento não encontrado no arquivo\n";
            return 1;
        }
        if (!manifesto.empty() && !motor.Manifestos().LoadFromFile(manifesto)) {
            ctx.out << "MDF-e não encontrado no arquivo\n";
            return 1;
        }
        motor.ImprimirEventoPDF();
        ctx.out << damdfe.ArquivoPDF() << '\n';
    } catch (const std::exception& e) {
        ctx.err << e.what() << '\n';
        return 2;
    }
    return 0;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"damdfe", "evento"}, varmet::cli::kAjudaDamdfeEvento,
     evento});

} // namespace
