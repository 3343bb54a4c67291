/*
 * Finds and loads the system's libcurl at run time and fills a FuncoesCurl table with its
 * functions. CarregarFuncoesCurl tries each candidate name in order and then resolves every
 * symbol, failing on the first one missing. Curl wraps that in a once-only, thread-safe
 * initialisation that also runs curl_global_init, and keeps the table in a static shared by every
 * caller. AcrescentarLinha grows a header list held by SlistPtr and keeps the list owned when
 * libcurl has no memory.
 */
#include "engine/ssl/detail/BibliotecaCurl.h"

#include "config/BibliotecaDinamica.h"

#include <mutex>
#include <optional>
#include <type_traits>

namespace varmet::engine::detail {

const std::vector<std::string>& NomesBibliotecaCurl() {
#if defined(_WIN32)
    // The names of curl's own Windows builds, of vcpkg's and of MSYS2's.
    static const std::vector<std::string> nomes{"libcurl-x64.dll", "libcurl.dll", "libcurl-4.dll"};
#elif defined(__APPLE__)
    static const std::vector<std::string> nomes{"libcurl.4.dylib"};
#else
    static const std::vector<std::string> nomes{"libcurl.so.4"};
#endif
    return nomes;
}

FuncoesCurl CarregarFuncoesCurl(const std::vector<std::string>& nomes) {
    std::optional<config::BibliotecaDinamica> biblioteca;
    std::string nome;
    // Reasons are joined with "; " in the order the names were tried, so the final message shows
    // why each one failed.
    std::string motivos; // of each name tried
    for (const auto& n : nomes) {
        try {
            // When the constructor throws, the optional stays empty, which is how the check after
            // the loop knows that no name loaded.
            biblioteca.emplace(n, config::BuscaBiblioteca::Sistema);
            nome = n;
            break;
        } catch (const config::ErroBiblioteca& e) {
            motivos += (motivos.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    if (!biblioteca) {
        throw ErroBibliotecaCurl("Biblioteca libcurl indisponível (necessária para a comunicação com a SEFAZ e "
                                 "o envio de e-mail): " + motivos);
    }
    FuncoesCurl f;
    // Generic lambda: the destination member's type is passed to funcao, so each pointer is
    // fetched with its exact signature; a null result means the installed version lacks that
    // symbol.
    const auto resolver = [&](auto& destino, const char* simbolo) {
        destino = biblioteca->funcao<std::remove_reference_t<decltype(destino)>>(simbolo);
        if (destino == nullptr) {
            throw ErroBibliotecaCurl("A biblioteca libcurl instalada (" + nome + ") não tem a função " + simbolo +
                                     ": atualize-a para uma versão recente");
        }
    };
    resolver(f.global_init, "curl_global_init");
    resolver(f.easy_init, "curl_easy_init");
    resolver(f.easy_setopt, "curl_easy_setopt");
    resolver(f.easy_perform, "curl_easy_perform");
    resolver(f.easy_getinfo, "curl_easy_getinfo");
    resolver(f.easy_cleanup, "curl_easy_cleanup");
    resolver(f.easy_strerror, "curl_easy_strerror");
    resolver(f.slist_append, "curl_slist_append");
    resolver(f.slist_free_all, "curl_slist_free_all");
    resolver(f.mime_init, "curl_mime_init");
    resolver(f.mime_addpart, "curl_mime_addpart");
    resolver(f.mime_data, "curl_mime_data");
    resolver(f.mime_type, "curl_mime_type");
    resolver(f.mime_encoder, "curl_mime_encoder");
    resolver(f.mime_filename, "curl_mime_filename");
    resolver(f.mime_subparts, "curl_mime_subparts");
    resolver(f.mime_free, "curl_mime_free");
    resolver(f.url, "curl_url");
    resolver(f.url_set, "curl_url_set");
    resolver(f.url_get, "curl_url_get");
    resolver(f.url_cleanup, "curl_url_cleanup");
    resolver(f.free, "curl_free");
    return f;
}

const FuncoesCurl& Curl() {
    // Assigned only after global_init succeeds, so callers never see a partly filled table.
    static FuncoesCurl funcoes;
    static std::once_flag uma;
    // An exception leaves the flag unset: the next call tries again.
    std::call_once(uma, [] {
        FuncoesCurl f = CarregarFuncoesCurl(NomesBibliotecaCurl());
        // curl_global_init must run before any handle is created; on failure, libcurl's own text
        // for the code goes into the message.
        if (const CURLcode r = f.global_init(CURL_GLOBAL_DEFAULT); r != CURLE_OK) {
            throw ErroBibliotecaCurl("Falha ao iniciar a biblioteca libcurl: " + std::string(f.easy_strerror(r)));
        }
        funcoes = f;
    });
    return funcoes;
}

bool AcrescentarLinha(SlistPtr& lista, const std::string& linha) {
    curl_slist* nova = Curl().slist_append(lista.get(), linha.c_str());
    // A null return means no memory; the list is untouched and still owned by lista.
    if (nova == nullptr) {
        return false;
    }
    (void)lista.release(); // the new head owns the old nodes
    // Release must come first: reset on a unique_ptr frees the pointer it held, which would
    // destroy nodes that the list returned by libcurl still links to.
    lista.reset(nova);
    return true;
}

} // namespace varmet::engine::detail
