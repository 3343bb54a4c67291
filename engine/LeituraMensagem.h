#pragma once

// Small helpers shared by the readers of the authority's answers.

#include "mdfe/CodigosComuns.h"
#include "mdfe/Leitor.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace varmet::engine::detail {

// Runs a reading; any failure while reading makes the result false.
template <class F>
bool LerComSeguranca(F&& ler) {
    try {
        return ler();
    } catch (const std::exception&) {
        return false;
    }
}

// Makes the root's own fields the reading group: the root group read last, cut before the
// first child element that begins with one of the markers (so a field absent from the root is
// not taken from a protocol inside it).
inline void SomenteCabecalho(mdfe::TLeitor& l, std::initializer_list<std::string_view> marcas) {
    std::string grupo(l.Grupo());
    std::size_t corte = grupo.size();
    for (const auto marca : marcas) {
        corte = std::min(corte, grupo.find(marca));
    }
    grupo.resize(corte);
    l.setGrupo(std::move(grupo));
}

inline int LerInteiro(mdfe::TLeitor& l, std::string_view tag) {
    return static_cast<int>(l.rInteiro(tag));
}

// tpAmb of the group read last ("1" production, "2" homologation; others read as production).
inline mdfe::TpcnTipoAmbiente LerAmbiente(mdfe::TLeitor& l) {
    return mdfe::FromCode<mdfe::TpcnTipoAmbiente>(l.rTexto("tpAmb"));
}

} // namespace varmet::engine::detail
