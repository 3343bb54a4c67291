#pragma once

#include <string>
#include <string_view>

namespace varmet::engine {

// A secret kept in memory only in scrambled form: on each change a key is made from the time of
// day ("hhnnsszzz") and the bytes are XOR-combined with it, repeated cyclically (a byte equal to
// its key byte is left unchanged). Valor() gives the clear text back. The memory is wiped when
// the value changes or the object goes. It keeps a casual memory dump or a debugger watch from
// showing the secret; it is not encryption.
class SenhaEmbaralhada {
public:
    SenhaEmbaralhada() = default;
    SenhaEmbaralhada(const SenhaEmbaralhada& outra);
    SenhaEmbaralhada& operator=(const SenhaEmbaralhada& outra);
    ~SenhaEmbaralhada();

    std::string Valor() const;
    // Changes the secret only when the clear value differs; returns whether it changed.
    bool Definir(std::string_view valor);
    bool Vazia() const { return dados_.empty(); }

    // The raw scrambling, exposed for tests: XOR with the cyclic key, equal bytes unchanged.
    static std::string Embaralhar(std::string_view texto, std::string_view chave);

private:
    void Apagar();
    std::string chave_;
    std::string dados_;
};

} // namespace varmet::engine
