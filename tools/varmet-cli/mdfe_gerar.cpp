// varmet-cli mdfe gerar: a manifest stored in the program folder's database, built and generated
// (and signed) as the program does before transmitting it.

#include "Comando.h"
#include "SenhaCli.h"

#include "config/ConfigINI.h"
#include "config/DialogosRoteiro.h"
#include "config/ProgramFolder.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "engine/Manifestos.h"
#include "lifecycle/GerarMDFE.h"

#include <charconv>
#include <map>
#include <optional>
#include <ostream>

namespace {

using namespace varmet;

// Accepts only a whole decimal int. An empty text, trailing characters ("12a"), a leading space or
// "+", or a value outside int range gives nullopt. Example: "007" gives 7.
std::optional<int> Inteiro(const std::string& texto) {
    int v = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (r.ec != std::errc() || r.ptr != texto.data() + texto.size()) return std::nullopt;
    return v;
}

struct Argumentos {
    int numero = 0;
    int serie = 0;
    int empresa = 0;
    bool assinar = false;
    std::string certificado;
    std::string senhaArquivo;
    std::string pkcs11;
};

// Every option except --assinar takes the next argument as its value, even one that starts with
// "--". Exactly one positional NUMERO is allowed. A later --serie or --empresa replaces an earlier
// one. --senha-arquivo and --pin-arquivo fill the same field and may appear only once between
// them.
std::optional<Argumentos> Ler(const std::vector<std::string>& args) {
    Argumentos a;
    std::optional<int> numero, serie, empresa;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--assinar") {
            a.assinar = true;
            continue;
        }
        if (arg.starts_with("--")) {
            if (i + 1 >= args.size()) return std::nullopt;
            const std::string& valor = args[++i];
            if (arg == "--serie") {
                // A value that is not an integer leaves serie empty, and the final check rejects
                // it.
                serie = Inteiro(valor);
            } else if (arg == "--empresa") {
                empresa = Inteiro(valor);
            } else if (arg == "--certificado") {
                a.certificado = valor;
            } else if (arg == "--senha-arquivo" || arg == "--pin-arquivo") {
                if (!a.senhaArquivo.empty()) return std::nullopt;
                a.senhaArquivo = valor;
            } else if (arg == "--pkcs11") {
                a.pkcs11 = valor;
            } else {
                return std::nullopt;
            }
        } else if (!numero) {
            numero = Inteiro(arg);
            if (!numero) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // --assinar and --certificado go together.
    if (!numero || !serie || !empresa || a.assinar == a.certificado.empty()) return std::nullopt;
    a.numero = *numero;
    a.serie = *serie;
    a.empresa = *empresa;
    return a;
}

int gerar(cli::Contexto& ctx) {
    const auto a = Ler(ctx.args);
    if (!a) {
        ctx.err << "uso: varmet-cli mdfe gerar NUMERO --serie S --empresa ID "
                   "[--assinar --certificado SERIE|pkcs11:... [--pkcs11 MODULO] [--senha-arquivo F | --pin-arquivo F]]\n"
                   "     (com --assinar e sem arquivo a senha ou o PIN do token é lido da entrada padrão)\n";
        return 2;
    }
    std::optional<cli::Senha> senha;
    // The secret is read only when signing, and before the database is touched. It comes from the
    // file when one was given.
    if (a->assinar) senha.emplace(ctx, a->senhaArquivo);

    config::TconfigINI configuracao;
    config::DialogosRoteiro dialogos;
    data::TEmitenteClass emitente;
    data::TMDFEclass numeros;
    // Each object takes the locals declared before it and is destroyed before them, so its
    // references stay valid.
    data::TdtmDefault dtmDefault(configuracao, dialogos, emitente);
    data::TdtmMDFE dtm(dtmDefault, numeros);

    emitente.GetEmpresa(a->empresa);
    if (!emitente.Iniciada()) {
        // When the company is missing, the last dialog's text is printed if there was one, else a
        // generic message.
        ctx.err << (dialogos.ultimo() ? dialogos.ultimo()->texto : "Empresa não encontrada") << '\n';
        return 2;
    }

    // What generating and signing need of the engine set-up; files are not kept.
    auto& c = dtm.MotorMDFe.Configuracoes();
    c.Geral().SetSSLLib(engine::TSSLLib::libCapicom);
    c.Geral().SetFormatoAlerta("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    c.Arquivos().SetPathSchemas((config::ProgramFolder() / "Schemas").string());
    c.Arquivos().Salvar = false;
    if (a->assinar) {
        c.Certificados().SetModuloPkcs11(a->pkcs11);
        c.Certificados().SetNumeroSerie(a->certificado);
        c.Certificados().SetSenha(senha->valor());
    }

    auto& manifestos = dtm.MotorMDFe.Manifestos();
    // Emptying the collection first makes Items(0) the manifest just generated.
    manifestos.Clear();
    lifecycle::GerarMDFE(dtm, a->numero, a->serie);
    engine::Manifesto& m = manifestos.Items(0);
    if (!m.Alertas.empty()) {
        // The document is shown as generated; what it lacks goes to the error stream.
        ctx.out << m.XMLOriginal() << '\n';
        ctx.err << m.Alertas << '\n';
        // A manifest with alerts is still printed unsigned, but the status is 1, distinct from the
        // usage status 2.
        return 1;
    }
    if (a->assinar) {
        // Signs the collection, then prints the signed XML of the same item instead of the
        // original.
        manifestos.Assinar();
        ctx.out << m.XMLAssinadoAtual() << '\n';
    } else {
        ctx.out << m.XMLOriginal() << '\n';
    }
    return 0;
}

// Registered at static initialisation under the words "mdfe gerar".
const bool registrado = cli::RegistrarComando(
    {{"mdfe", "gerar"},
     "mdfe gerar NUMERO --serie S --empresa ID [--assinar --certificado SERIE|pkcs11:... [--pkcs11 MODULO] [--senha-arquivo F | --pin-arquivo F]]   "
     "mostra o XML do manifesto gravado no banco (assinado com --assinar)",
     gerar});

} // namespace
