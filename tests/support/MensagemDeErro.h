#pragma once

// The message of the exception a piece of code throws, for tests that compare messages.
// Only `Excecao` (and what derives from it) is caught: any other exception fails the test.

#include <exception>
#include <string>

namespace varmet::testing {

inline constexpr const char* kSemErro = "(nenhum erro)";

template <class Excecao = std::exception, class F>
std::string MensagemDe(F&& f) {
    try {
        f();
    } catch (const Excecao& e) {
        return e.what();
    }
    return kSemErro;
}

} // namespace varmet::testing
