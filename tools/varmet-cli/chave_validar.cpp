// varmet-cli chave validar CHAVE: shows the parts of an access key or why it is invalid.

#include "Comando.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/UF.h"

#include <ostream>

namespace {

using namespace varmet::mdfe;

// Exits with 2 for wrong usage and with 1 for an invalid key, whose reason goes to standard output
// rather than standard error.
int validar(varmet::cli::Contexto& ctx) {
    if (ctx.args.size() != 1) {
        ctx.err << "uso: varmet-cli chave validar CHAVE\n";
        return 2;
    }
    const std::string& texto = ctx.args[0];
    const std::string erro = AccessKeyError(texto);
    if (!erro.empty()) {
        ctx.out << "Chave inválida: " << erro << '\n';
        return 1;
    }
    // The key is normalised before its parts are cut out, so the fixed offsets below refer to the
    // normalised form.
    const std::string chave = NormalizeAccessKey(texto);
    const int serie = KeySeries(chave);
    // A series from 920 through 969 means the issuer field holds a CPF, printed as the 11
    // characters from offset 9; any other series prints KeyCnpj.
    const bool emitenteCpf = serie >= 920 && serie <= 969;
    const std::string anoMes = KeyYearMonth(chave);
    const std::string uf = StateOfCodeExtended(KeyStateCode(chave));

    // For "Ano e mês", anoMes is printed as its last two characters, a slash, then its first two.
    ctx.out << "Chave: " << FormatAccessKey(chave) << '\n'
            << "UF: " << chave.substr(0, 2) << (uf.empty() ? "" : " (" + uf + ")") << '\n'
            << "Ano e mês: " << anoMes.substr(2, 2) << '/' << anoMes.substr(0, 2) << '\n'
            << (emitenteCpf ? "CPF: " + chave.substr(9, 11) : "CNPJ: " + KeyCnpj(chave)) << '\n'
            << "Modelo: " << KeyModel(chave) << '\n'
            << "Série: " << serie << '\n'
            << "Número: " << FormatDocumentNumber(KeyNumber(chave)) << '\n'
            << "Tipo de emissão: " << KeyEmissionForm(chave) << '\n'
            << "Código numérico: " << chave.substr(35, 8) << '\n'
            << "Dígito verificador: " << KeyCheckDigit(chave) << '\n';
    return 0;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"chave", "validar"}, "chave validar CHAVE   mostra as partes da chave de acesso", validar});

} // namespace
