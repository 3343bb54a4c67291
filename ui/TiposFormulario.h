#pragma once

// Values the base forms hand back and the selection conditions of a list screen.

#include "data/Value.h"

#include <string>
#include <vector>

namespace varmet::ui {

// What a screen shown by ShowForm found.
struct TRetornoConsulta {
    bool Localizado = false;
    data::Value Identificador;
};

// What a record screen did: Alterado when it stored a change, Identificador the key value of the
// row it stored (null when none).
struct TRetornoCadastro {
    bool Alterado = false;
    data::Value Identificador;
    void Clear() {
        Alterado = false;
        Identificador = data::Value{};
    }
};

// The SQL conditions a list screen adds to its base statement, one per text. The texts are
// SQL written by the screens themselves: a value the operator typed goes in as a parameter of
// the list query (":NAME"), never inside a condition's text.
class TParametrosSelecao {
public:
    // Adds the condition; a text blank after trimming is ignored. Returns the count.
    int Add(const std::string& condicao) {
        if (condicao.find_first_not_of(" \t\r\n") != std::string::npos) {
            condicoes_.push_back(condicao);
        }
        return Count();
    }
    int Count() const { return static_cast<int>(condicoes_.size()); }
    const std::string& operator[](int i) const { return condicoes_.at(static_cast<std::size_t>(i)); }
    void Clear() { condicoes_.clear(); }

private:
    std::vector<std::string> condicoes_;
};

} // namespace varmet::ui
