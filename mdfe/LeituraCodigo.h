#pragma once

// Coded fields as the readers take them: a code outside its table is an error that names the
// tag and the code, never a silent substitute. An absent (or empty) field leaves the value the
// model already holds.

#include "mdfe/Leitor.h"
#include "mdfe/TabelaCodigos.h"

#include <optional>
#include <string_view>

namespace varmet::mdfe {

// Throws ErroMDFe: Tag <tag> com código desconhecido: "codigo".
[[noreturn]] void ErroCodigoDesconhecido(std::string_view tag, std::string_view codigo);

// The value of a code read from the field `tag`; an empty code gives `atual`.
template <CodedEnum E>
E ValorDoCodigo(std::string_view tag, std::string_view codigo, E atual) {
    if (codigo.empty()) {
        return atual;
    }
    bool ok = false;
    const E valor = FromCode<E>(codigo, ok);
    if (!ok) {
        ErroCodigoDesconhecido(tag, codigo);
    }
    return valor;
}

// Reads the field `tag` of the reader's current group into `destino`.
template <CodedEnum E>
void LerCodigo(TLeitor& l, std::string_view tag, E& destino) {
    destino = ValorDoCodigo(tag, l.rTexto(tag), destino);
}

// An optional coded field: absent gives no value.
template <CodedEnum E>
void LerCodigo(TLeitor& l, std::string_view tag, std::optional<E>& destino) {
    const std::string codigo = l.rTexto(tag);
    if (codigo.empty()) {
        destino.reset();
        return;
    }
    destino = ValorDoCodigo(tag, codigo, E{});
}

} // namespace varmet::mdfe
