#pragma once

// A library loaded at run time (dlopen / LoadLibrary), closed when the object goes.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace varmet::config {

// Why a library could not be loaded, in Portuguese, with the system's reason.
class ErroBiblioteca : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a library is looked for.
enum class BuscaBiblioteca {
    Caminho, // `caminho` is absolute: no search path is consulted
    Sistema, // a bare file name (a soname) found as the system finds a program's libraries
             // (on Windows the application's and the system's folders, never the current one)
};

class BibliotecaDinamica {
public:
    // Loads the library with every symbol resolved now and none made visible to other
    // libraries. The library stays in memory until the process ends, even after this object is
    // gone: the libraries it brings (the database engine, TLS) run threads and register exit
    // handlers, and function pointers taken from it stay valid. Throws ErroBiblioteca.
    explicit BibliotecaDinamica(const std::filesystem::path& caminho,
                                BuscaBiblioteca busca = BuscaBiblioteca::Caminho);
    ~BibliotecaDinamica();
    BibliotecaDinamica(const BibliotecaDinamica&) = delete;
    BibliotecaDinamica& operator=(const BibliotecaDinamica&) = delete;

    // The exported function `nome` as type F (a function pointer), or nullptr when absent.
    template <class F>
    F funcao(const char* nome) const {
        return reinterpret_cast<F>(simbolo(nome));
    }

private:
    using Funcao = void (*)();
    Funcao simbolo(const char* nome) const;

    void* handle_ = nullptr;
};

// The folder of the running executable, symbolic links resolved (not the current folder).
std::filesystem::path PastaDoExecutavel();

} // namespace varmet::config
