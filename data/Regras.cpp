/*
 * Shared field rules: digit filters used as set-text handlers, the access-key check, and the
 * required-field walk that throws on the first failing field.
 */
#include "data/Regras.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "mdfe/ChaveAcesso.h"

#include <stdexcept>

namespace varmet::data {

namespace {

// True for empty text and for text made only of spaces and control bytes.
bool blank(std::string_view s) {
    for (unsigned char c : s) {
        if (c > ' ') return false;
    }
    return true;
}

// Puts the display label in place of the first %s and throws with a leading line break.
[[noreturn]] void falhar(const char* modelo, const Field& campo) {
    std::string texto = modelo;
    texto.replace(texto.find("%s"), 2, campo.displayLabel());
    throw std::runtime_error("\r\n" + texto);
}

} // namespace

std::string ErroChaveAcessoDocumento(std::string_view chave, std::string_view modelo,
                                     std::string_view documento) {
    const std::string prefixo = "Chave de acesso inválida (" + std::string(documento) + "): ";
    // Exactly the key's characters: a text that only turns into a key once cleaned is refused.
    if (chave.size() != 44 || mdfe::NormalizeAccessKey(chave) != chave) {
        return prefixo + "informe os 44 números da chave (letras apenas nas posições 7 a 20, " +
               "do CNPJ).";
    }
    const std::string erro = mdfe::AccessKeyError(chave);
    if (!erro.empty()) return prefixo + erro;
    // Offset 20, the key's 21st and 22nd characters, holds the model, which is compared with the
    // expected "58", "57" or "55".
    if (chave.substr(20, 2) != modelo) {
        return prefixo + "a chave é do modelo " + std::string(chave.substr(20, 2)) +
               ", não do modelo " + std::string(modelo) + ".";
    }
    return {};
}

std::string SomenteNumeros(std::string_view texto) {
    std::string out;
    for (char c : texto) {
        if (c >= '0' && c <= '9') out += c;
    }
    return out;
}

std::string SomenteNumerosCNPJ(std::string_view texto) {
    std::string out;
    for (char c : texto) {
        // Lower case is raised first, so "ab.12" becomes "AB12".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
    }
    return out;
}

namespace {
void guardar(Field& campo, const std::string& valor) {
    // A filter that leaves nothing stores null, so a required field fails
    // ValidarCamposObrigatorios instead of holding an empty string.
    if (valor.empty()) {
        campo.clear();
    } else {
        campo.setString(valor);
    }
}
} // namespace

void TFieldSetOnlyNumber(Field& campo, const std::string& texto) {
    guardar(campo, SomenteNumeros(texto));
}

void TFieldSetOnlyNumberCNPJ(Field& campo, const std::string& texto) {
    guardar(campo, SomenteNumerosCNPJ(texto));
}

void ValidarCamposObrigatorios(DataSet& dataSet) {
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field& campo = dataSet.field(i);
        if (!campo.required()) continue;
        if (campo.isNull()) {
            try {
                dataSet.focusField(campo);
            } catch (...) {
                // The focus is a courtesy; the message below is what matters.
            }
            falhar("O Campo \"%s\" é obrigatório!", campo);
        }
        if (campo.isText() && blank(campo.asString())) {
            falhar("O Campo \"%s\" é obrigatório!", campo);
        }
        // Decimal fields with tag 0 refuse negatives; any other tag lets them through.
        if (campo.type() == FieldType::Decimal && campo.tag() == 0 &&
            campo.asDecimal().isNegative()) {
            falhar("O Campo \"%s\" não aceita valor negativo!", campo);
        }
    }
}

} // namespace varmet::data
