#pragma once

// A library loaded at run time (dlopen / LoadLibrary), closed when the object goes.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace varmet::cli {

// Why a library could not be loaded, in Portuguese, with the system's reason.
class ErroBiblioteca : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BibliotecaDinamica {
public:
    // Loads the file at `caminho` (absolute: no search path is consulted) with every symbol
    // resolved now and none made visible to other libraries. The library stays in memory until
    // the process ends, even after this object is gone: the libraries it brings (the database
    // engine) run threads and register exit handlers. Throws ErroBiblioteca.
    explicit BibliotecaDinamica(const std::filesystem::path& caminho);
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

} // namespace varmet::cli
