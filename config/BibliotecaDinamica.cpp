/*
 * Loads a shared library at run time with the platform loader and hands out its exported symbols
 * as function pointers. The constructor first checks the argument against the search mode, then
 * loads the library: on Windows it pins the module, and elsewhere it passes RTLD_NODELETE, so the
 * close in the destructor leaves the library mapped. Every failure throws ErroBiblioteca with the
 * system's reason appended. PastaDoExecutavel takes the running program's folder from its module
 * file name on Windows and from /proc/self/exe elsewhere.
 */
#include "config/BibliotecaDinamica.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace varmet::config {

namespace {
// Must run right after the failed load: GetLastError and dlerror report only the latest failure,
// and dlerror clears its message once it has been read.
std::string motivoDoSistema() {
#if defined(_WIN32)
    return std::system_category().message(static_cast<int>(::GetLastError()));
#else
    const char* motivo = ::dlerror();
    return motivo != nullptr ? motivo : "motivo desconhecido";
#endif
}
} // namespace

BibliotecaDinamica::BibliotecaDinamica(const std::filesystem::path& caminho, BuscaBiblioteca busca) {
    if (busca == BuscaBiblioteca::Sistema) {
        // Only a bare file name is accepted: "libx.so" equals its filename and passes, while
        // "lib/libx.so" or "/usr/lib/libx.so" differ from theirs and are refused.
        if (caminho.empty() || caminho != caminho.filename()) {
            throw ErroBiblioteca("\"" + caminho.string() + "\" não é um nome de biblioteca.");
        }
    } else if (!caminho.is_absolute()) {
        throw ErroBiblioteca("o caminho \"" + caminho.string() + "\" não é absoluto.");
    } else if (std::error_code ec; !std::filesystem::is_regular_file(caminho, ec)) {
        throw ErroBiblioteca("o arquivo \"" + caminho.string() + "\" não existe.");
    }
#if defined(_WIN32)
    // Dependencies are looked for beside the library and in the system folders, not in the
    // current folder.
    handle_ = ::LoadLibraryExW(caminho.c_str(), nullptr,
                               busca == BuscaBiblioteca::Sistema
                                   ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                                   : LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Pinning keeps the module loaded until the process ends, even after FreeLibrary in the
    // destructor; the handle it returns is not used.
    HMODULE fixo = nullptr;
    if (handle_ != nullptr) {
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, caminho.c_str(), &fixo);
    }
#else
    // RTLD_NOW resolves every symbol at load time, RTLD_LOCAL keeps the symbols out of the global
    // scope, and RTLD_NODELETE keeps the library in memory after dlclose.
    handle_ = ::dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#endif
    if (handle_ == nullptr) {
        throw ErroBiblioteca("não foi possível carregar \"" + caminho.string() + "\": " + motivoDoSistema());
    }
}

BibliotecaDinamica::~BibliotecaDinamica() {
#if defined(_WIN32)
    ::FreeLibrary(static_cast<HMODULE>(handle_));
#else
    ::dlclose(handle_);
#endif
}

// Yields nullptr when the symbol is absent; funcao casts the result to the caller's pointer type.
BibliotecaDinamica::Funcao BibliotecaDinamica::simbolo(const char* nome) const {
#if defined(_WIN32)
    return reinterpret_cast<Funcao>(::GetProcAddress(static_cast<HMODULE>(handle_), nome));
#else
    return reinterpret_cast<Funcao>(::dlsym(handle_, nome));
#endif
}

std::filesystem::path PastaDoExecutavel() {
#if defined(_WIN32)
    // When the name does not fit, GetModuleFileNameW truncates it and returns the buffer size, so
    // the loop doubles the buffer (260, 520, ...) until the returned length is below the size.
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        // A zero return means the call failed; an empty path is returned.
        if (n == 0) return {};
        if (n < nome.size()) {
            nome.resize(n);
            break;
        }
        nome.resize(nome.size() * 2);
    }
    return std::filesystem::path(nome).parent_path();
#else
    std::error_code ec;
    // The link resolves to the real executable even when it was started through a symbolic link;
    // on error an empty path is returned.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
#endif
}

} // namespace varmet::config
