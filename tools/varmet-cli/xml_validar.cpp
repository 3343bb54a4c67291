// varmet-cli xml validar: an MDF-e file (bare or with its protocol) checked through the engine's
// manifest collection: schemas (document and modal parts), the signature when the document is
// signed, and on request the business rules for a state and environment.

#include "Comando.h"

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/TextoManifesto.h"

#include <ostream>

namespace {

using namespace varmet::engine;

// The engine's messages (lines ended by CR LF) as the terminal shows them, without empty lines.
std::string Linhas(const std::string& texto) {
    std::string s;
    std::string linha;
    auto fechar = [&] {
        if (!linha.empty()) {
            s += (s.empty() ? "" : "\n") + linha;
        }
        linha.clear();
    };
    for (const char c : texto) {
        if (c == '\r' || c == '\n') {
            fechar();
        } else {
            linha += c;
        }
    }
    fechar();
    return s;
}

int uso(varmet::cli::Contexto& ctx) {
    ctx.err << "uso: varmet-cli xml validar ARQUIVO [--regras --uf UF --ambiente 1|2] [--schemas PASTA]\n"
               "     --ambiente 1 = produção, 2 = homologação\n";
    return 2;
}

int validar(varmet::cli::Contexto& ctx) {
    std::string arquivo, uf, ambiente, schemas;
    bool regras = false;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        const bool comValor = a == "--uf" || a == "--ambiente" || a == "--schemas";
        if (comValor && i + 1 >= ctx.args.size()) {
            return uso(ctx);
        }
        if (a == "--regras") {
            regras = true;
        } else if (a == "--uf") {
            uf = ctx.args[++i];
        } else if (a == "--ambiente") {
            ambiente = ctx.args[++i];
        } else if (a == "--schemas") {
            schemas = ctx.args[++i];
        } else if (!a.starts_with("--") && arquivo.empty()) {
            arquivo = a;
        } else {
            return uso(ctx);
        }
    }
    if (arquivo.empty() || (regras && (uf.empty() || ambiente.empty())) || (!regras && !(uf + ambiente).empty())) {
        return uso(ctx);
    }

    TMotorMDFe motor;
    auto& conf = motor.Configuracoes();
    conf.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    conf.Geral().ExibirErroSchema = true;
    if (!schemas.empty()) {
        conf.Arquivos().SetPathSchemas(schemas);
    }
    if (regras) {
        conf.WebServices().SetUF(uf);
        if (conf.WebServices().UF() != uf) {
            ctx.err << "UF inválida: " << uf << '\n';
            return 2;
        }
        if (ambiente != "1" && ambiente != "2") {
            ctx.err << "Ambiente inválido: " << ambiente << " (1 = produção, 2 = homologação)\n";
            return 2;
        }
        conf.WebServices().Ambiente =
            ambiente == "1" ? varmet::mdfe::TpcnTipoAmbiente::taProducao : varmet::mdfe::TpcnTipoAmbiente::taHomologacao;
    }

    auto& manifestos = motor.Manifestos();
    try {
        if (!manifestos.LoadFromFile(arquivo)) {
            ctx.out << "Nenhum MDF-e encontrado no arquivo: " << arquivo << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        ctx.err << Linhas(e.what()) << '\n';
        return 2;
    }

    bool tudoCerto = true;
    for (std::size_t i = 0; i < manifestos.Count(); ++i) {
        auto& m = manifestos.Items(i);
        ctx.out << "MDF-e " << m.NumID() << '\n';
        try {
            m.Validar();
            ctx.out << "Schema: válido.\n";
        } catch (const std::exception& e) {
            ctx.out << Linhas(e.what()) << '\n';
            tudoCerto = false;
        }
        if (ContemAssinatura(m.XMLOriginal())) {
            try {
                if (m.VerificarAssinatura()) {
                    ctx.out << "Assinatura: válida.\n";
                } else {
                    ctx.out << Linhas(m.ErroValidacao) << '\n';
                    tudoCerto = false;
                }
            } catch (const std::exception& e) {
                ctx.out << Linhas(e.what()) << '\n';
                tudoCerto = false;
            }
        }
        if (regras) {
            if (m.ValidarRegrasdeNegocios()) {
                ctx.out << "Regras de negócio: atendidas.\n";
            } else {
                ctx.out << Linhas(m.ErroRegrasdeNegocios) << '\n';
                tudoCerto = false;
            }
        }
    }
    return tudoCerto ? 0 : 1;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"xml", "validar"},
     "xml validar ARQUIVO [--regras --uf UF --ambiente 1|2] [--schemas PASTA]   confere schema, assinatura e regras",
     validar});

} // namespace
