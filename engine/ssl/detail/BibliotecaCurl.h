#pragma once

// libcurl, loaded when the HTTPS or mail code first needs it instead of when the program starts:
// the offline commands and screens never map it nor the twenty-odd libraries it brings (the
// dynamic linker has no lazy loading of a needed library). Types and constants still come from
// <curl/curl.h>; the functions are called through the table below.

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace varmet::engine::detail {

// libcurl could not be loaded or lacks a function called here (message in Portuguese).
class ErroBibliotecaCurl : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The libcurl functions this program calls, each with its exact type.
struct FuncoesCurl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_mime_init) mime_init = nullptr;
    decltype(&::curl_mime_addpart) mime_addpart = nullptr;
    decltype(&::curl_mime_data) mime_data = nullptr;
    decltype(&::curl_mime_type) mime_type = nullptr;
    decltype(&::curl_mime_encoder) mime_encoder = nullptr;
    decltype(&::curl_mime_filename) mime_filename = nullptr;
    decltype(&::curl_mime_subparts) mime_subparts = nullptr;
    decltype(&::curl_mime_free) mime_free = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// The shared library's names, tried in order ("libcurl.so.4" on Linux).
const std::vector<std::string>& NomesBibliotecaCurl();

// Loads the first of `nomes` that the system finds (through its usual search, never the current
// folder on Windows) and resolves every function of FuncoesCurl in it. The library stays loaded.
// Throws ErroBibliotecaCurl naming the library and the system's reason.
FuncoesCurl CarregarFuncoesCurl(const std::vector<std::string>& nomes);

// The functions of the installed libcurl, loaded on the first call (from any thread) and
// initialised with curl_global_init before any handle exists. A failure is thrown on that
// call and tried again on the next.
const FuncoesCurl& Curl();

// Owners of libcurl's objects (only ever holding objects made after Curl() succeeded).
struct CurlDeleter {
    void operator()(CURL* c) const { Curl().easy_cleanup(c); }
    void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
    void operator()(curl_mime* m) const { Curl().mime_free(m); }
    void operator()(CURLU* u) const { Curl().url_cleanup(u); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, CurlDeleter>;
using MimePtr = std::unique_ptr<curl_mime, CurlDeleter>;
using CurlUrlPtr = std::unique_ptr<CURLU, CurlDeleter>;

// Adds `linha` to the list; false (the list unchanged) when there is no memory for it.
bool AcrescentarLinha(SlistPtr& lista, const std::string& linha);

} // namespace varmet::engine::detail
