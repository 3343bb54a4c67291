// varmet-cli certificado importar|listar: the user's certificate store.

#include "Comando.h"
#include "SenhaCli.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "engine/ssl/TokenPkcs11.h"
#include "mdfe/ArquivoTexto.h"
#include "mdfe/ErroMDFe.h"

#include <openssl/crypto.h>

#include <fstream>
#include <ostream>
#include <sstream>

namespace {

using namespace varmet::engine;

// Takes one PFX path and an optional --senha-arquivo, in either order. A second path, an unknown
// "--" word, or a --senha-arquivo with no value after it clears the path, so the usage message is
// printed with exit 2.
int importar(varmet::cli::Contexto& ctx) {
    std::string arquivo;
    std::string arquivoSenha;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--senha-arquivo" && i + 1 < ctx.args.size()) {
            arquivoSenha = ctx.args[++i];
        } else if (arquivo.empty() && !ctx.args[i].starts_with("--")) {
            arquivo = ctx.args[i];
        } else {
            arquivo.clear();
            break;
        }
    }
    if (arquivo.empty()) {
        ctx.err << "uso: varmet-cli certificado importar ARQUIVO.pfx [--senha-arquivo ARQUIVO]\n"
                   "     (sem --senha-arquivo a senha é lida da entrada padrão)\n";
        return 2;
    }
    std::string pfx;
    try {
        // A failure to read the file is reported with exit 2 before any password is asked for.
        pfx = varmet::mdfe::LerArquivoTexto(arquivo);
    } catch (const varmet::mdfe::ErroMDFe& e) {
        ctx.err << e.what() << '\n';
        return 2;
    }
    // The password is read only after the file has loaded, from the given file or from the first
    // line of standard input. It is wiped when senha goes out of scope.
    const varmet::cli::Senha senha(ctx, arquivoSenha);
    const RepositorioCertificados repo;
    const auto dados = repo.Importar(pfx, senha.valor());
    // The PFX bytes are wiped once imported, just as Senha's destructor wipes the password.
    OPENSSL_cleanse(pfx.data(), pfx.size());
    ctx.out << "Certificado importado em " << repo.Pasta().string() << '\n'
            << "Série: " << dados.NumeroSerie << '\n'
            << "Titular: " << dados.RazaoSocial() << '\n'
            << "CNPJ: " << dados.CNPJ << '\n'
            << "Validade: " << dados.DataVenc.format("dd/mm/yyyy") << '\n';
    return 0;
}

// The certificates of every token the module reaches: no PIN is needed to list them.
int listarTokens(varmet::cli::Contexto& ctx, const std::string& modulo) {
    // An empty module name is passed to Abrir unchanged, and the message then names
    // ModuloPkcs11Padrao instead.
    const auto lista = ModuloPkcs11::Abrir(modulo)->Listar();
    if (lista.empty()) {
        ctx.out << "Nenhum certificado nos tokens do módulo " << (modulo.empty() ? ModuloPkcs11Padrao() : modulo)
                << '\n';
        return 0;
    }
    ctx.out << "Titular\tCNPJ\tValidade\tToken\tURI PKCS#11\n";
    for (const auto& d : lista) {
        ctx.out << d.RazaoSocial() << '\t' << d.CNPJ << '\t' << d.DataVenc.format("dd/mm/yyyy") << '\t' << d.Token
                << '\t' << d.UriPkcs11 << '\n';
    }
    return 0;
}

int listar(varmet::cli::Contexto& ctx) {
    // --pkcs11 is recognised only as exactly two arguments; any other non-empty argument list is a
    // usage error.
    if (ctx.args.size() == 2 && ctx.args[0] == "--pkcs11") {
        return listarTokens(ctx, ctx.args[1]);
    }
    if (!ctx.args.empty()) {
        ctx.err << "uso: varmet-cli certificado listar [--pkcs11 MODULO]\n";
        return 2;
    }
    const RepositorioCertificados repo;
    const auto lista = repo.Listar();
    if (lista.empty()) {
        ctx.out << "Nenhum certificado em " << repo.Pasta().string() << '\n';
        return 0;
    }
    ctx.out << "Série\tTitular\tCNPJ\tEmissor\tValidade\n";
    for (const auto& d : lista) {
        ctx.out << d.NumeroSerie << '\t' << d.RazaoSocial() << '\t' << d.CNPJ << '\t' << d.Certificadora() << '\t'
                << d.DataVenc.format("dd/mm/yyyy") << '\n';
    }
    return 0;
}

// These registrations run during static initialisation; the bool lets each call sit at namespace
// scope.
const bool registrado1 = varmet::cli::RegistrarComando(
    {{"certificado", "importar"},
     "certificado importar ARQUIVO.pfx [--senha-arquivo F]   guarda o certificado no repositório do usuário",
     importar});
const bool registrado2 = varmet::cli::RegistrarComando(
    {{"certificado", "listar"},
     "certificado listar [--pkcs11 MODULO]   série, titular, CNPJ, emissor e validade dos certificados "
     "(com --pkcs11: os dos tokens, com o endereço PKCS#11 de cada um)",
     listar});

} // namespace
