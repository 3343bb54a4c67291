#pragma once

#include "Comando.h"

#include <openssl/crypto.h>

#include <fstream>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace varmet::cli {

// A password read from a file (--senha-arquivo) or, without one, from the first line of the
// standard input; never from the command line. Wiped when it goes.
class Senha {
public:
    Senha(Contexto& ctx, const std::string& arquivo) {
        if (!arquivo.empty()) {
            std::ifstream in(arquivo, std::ios::binary);
            if (!in) {
                throw std::runtime_error("Arquivo de senha não encontrado: " + arquivo);
            }
            std::ostringstream s;
            s << in.rdbuf();
            valor_ = s.str();
        } else {
            std::getline(ctx.in, valor_);
        }
        while (!valor_.empty() && (valor_.back() == '\n' || valor_.back() == '\r')) {
            valor_.pop_back();
        }
    }
    ~Senha() { OPENSSL_cleanse(valor_.data(), valor_.size()); }
    Senha(const Senha&) = delete;
    Senha& operator=(const Senha&) = delete;
    const std::string& valor() const { return valor_; }

private:
    std::string valor_;
};

} // namespace varmet::cli
