#pragma once

#include "tests/support/FerramentasXml.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varmet::testing {

// A real SMTP server on 127.0.0.1 (aiosmtpd, run by the system's Python through
// tests/engine/servidor_smtp_teste.py), stopped by its process id when the object goes.
// Every message it accepts is written to a folder that Mensagem(n) reads back.
class ServidorSmtpTeste {
public:
    enum class Modo { plano, starttls, smtps };
    struct Opcoes {
        Modo modo = Modo::plano;
        std::string usuario, senha;     // accepted by AUTH; empty: no AUTH offered
        bool authEmClaro = false;       // offer AUTH without TLS (a careless server)
        int falhasRcpt = 0;             // answer 451 to the first N recipients
        bool certificadoDeOutroHost = false;
    };

    explicit ServidorSmtpTeste(const Opcoes& opcoes);
    ~ServidorSmtpTeste();
    ServidorSmtpTeste(const ServidorSmtpTeste&) = delete;
    ServidorSmtpTeste& operator=(const ServidorSmtpTeste&) = delete;

    int porta() const { return porta_; }

    // What arrived as the n-th message (from 1); empty fields when absent.
    struct Mensagem {
        bool existe = false;
        std::vector<std::string> envelope; // sender, then each recipient
        bool tls = false;
        std::string login, bruto, assunto, de, para, cc, responder, confirmacao, texto, html, tipo;
        std::string anexo(const std::string& nome) const;
        std::filesystem::path pasta;
    };
    Mensagem mensagem(int n) const;
    int mensagens() const;

private:
    TempDir pasta_;
    pid_t pid_ = -1;
    int porta_ = 0;
};

} // namespace varmet::testing
