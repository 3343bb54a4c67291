/*
 * Loads and saves the authority's state as JSON. The constructor reads the whole file and fills
 * the three maps from "manifestos", "lotes" and "sequencias", with a default for every missing
 * field. A missing file gives an empty state; a file that cannot be opened or parsed throws.
 * Callers change the maps through the accessors and Proximo, all in memory, and nothing reaches
 * disk until Gravar. Gravar writes the same layout plus "versao": 1 to a temporary file in the
 * same folder, syncs it, renames it over the old file and syncs the folder.
 */
#include "sefaz/Estado.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace varmet::sefaz {

namespace {

using nlohmann::json;

// Any value it does not know maps to "autorizado", and the same holds in SituacaoDoNome, so an
// unrecognised situacao in the file loads as Autorizado.
const char* NomeSituacao(Situacao s) {
    switch (s) {
    case Situacao::Cancelado: return "cancelado";
    case Situacao::Encerrado: return "encerrado";
    default: return "autorizado";
    }
}

Situacao SituacaoDoNome(const std::string& nome) {
    if (nome == "cancelado") return Situacao::Cancelado;
    if (nome == "encerrado") return Situacao::Encerrado;
    return Situacao::Autorizado;
}

// A file descriptor closed when it goes.
struct Descritor {
    // -1 marks "nothing to close", which also covers a failed open or mkstemp.
    int fd = -1;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

// strerror(errno) is read when this is built, so it must be built right after the failing call and
// before unlink can change errno.
std::runtime_error ErroGravacao(const std::filesystem::path& arquivo) {
    return std::runtime_error("Não foi possível gravar o estado em " + arquivo.string() + ": " +
                              std::strerror(errno));
}

} // namespace

Estado::Estado(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {
    std::ifstream in(arquivo_, std::ios::binary);
    // A missing file means an empty state. A file that exists but cannot be opened is an error.
    if (!in) {
        if (std::filesystem::exists(arquivo_))
            throw std::runtime_error("Não foi possível ler o estado em " + arquivo_.string());
        return;
    }
    std::ostringstream texto;
    texto << in.rdbuf();
    try {
        const json j = json::parse(texto.str());
        // A missing section yields an empty object. If the top level is not an object, value()
        // throws a json exception, which is reported as "not a state".
        const json todos = j.value("manifestos", json::object());
        const json lotes = j.value("lotes", json::object());
        const json sequencias = j.value("sequencias", json::object());
        for (const auto& [chave, m] : todos.items()) {
            ManifestoRegistrado r;
            r.cnpj = m.value("cnpj", "");
            r.tpEmit = m.value("tpEmit", 0);
            r.placa = m.value("placa", "");
            r.ufFim = m.value("ufFim", "");
            r.situacao = SituacaoDoNome(m.value("situacao", ""));
            // These defaults match the struct defaults, so a field missing from the file behaves
            // like a freshly made record.
            r.cStat = m.value("cStat", 100);
            r.nProt = m.value("nProt", "");
            r.dhRecbto = m.value("dhRecbto", "");
            r.protMDFe = m.value("protMDFe", "");
            const json eventos = m.value("eventos", json::array());
            for (const auto& e : eventos) {
                r.eventos.push_back({e.value("tpEvento", ""), e.value("nSeqEvento", 0),
                                     e.value("nProt", ""), e.value("dhRegEvento", ""),
                                     e.value("infEvento", "")});
            }
            manifestos_[chave] = std::move(r);
        }
        for (const auto& [recibo, l] : lotes.items()) {
            lotes_[recibo] = {l.value("tpAmb", 2), l.value("protMDFe", "")};
        }
        for (const auto& [nome, valor] : sequencias.items()) {
            // A count that is not a number throws here and ends up in the catch below.
            sequencias_[nome] = valor.get<long long>();
        }
    } catch (const json::exception&) {
        throw std::runtime_error("O arquivo de estado " + arquivo_.string() +
                                 " não é um estado do varmet-sefaz.");
    }
}

// operator[] creates a missing sequence at 0, so the first call returns 1. The new value is kept
// only in memory until Gravar.
long long Estado::Proximo(const std::string& sequencia) { return ++sequencias_[sequencia]; }

void Estado::Gravar() const {
    json j;
    j["versao"] = 1;
    json manifestos = json::object();
    for (const auto& [chave, m] : manifestos_) {
        json eventos = json::array();
        for (const auto& e : m.eventos) {
            eventos.push_back({{"tpEvento", e.tpEvento},
                               {"nSeqEvento", e.nSeqEvento},
                               {"nProt", e.nProt},
                               {"dhRegEvento", e.dhRegEvento},
                               {"infEvento", e.infEvento}});
        }
        manifestos[chave] = {{"cnpj", m.cnpj},         {"tpEmit", m.tpEmit},
                             {"placa", m.placa},       {"ufFim", m.ufFim},
                             {"situacao", NomeSituacao(m.situacao)},
                             {"cStat", m.cStat},       {"nProt", m.nProt},
                             {"dhRecbto", m.dhRecbto},
                             {"protMDFe", m.protMDFe}, {"eventos", eventos}};
    }
    j["manifestos"] = manifestos;
    json lotes = json::object();
    for (const auto& [recibo, l] : lotes_) {
        lotes[recibo] = {{"tpAmb", l.tpAmb}, {"protMDFe", l.protMDFe}};
    }
    j["lotes"] = lotes;
    j["sequencias"] = sequencias_;
    const std::string texto = j.dump(1) + "\n";

    const std::filesystem::path pasta =
        arquivo_.has_parent_path() ? arquivo_.parent_path() : std::filesystem::path(".");
    // The hidden temporary file sits in the same folder, so the rename stays on one filesystem and
    // replaces the file in a single step.
    std::string modelo = (pasta / ("." + arquivo_.filename().string() + ".XXXXXX")).string();
    Descritor d{::mkstemp(modelo.data())};
    if (d.fd < 0)
        throw ErroGravacao(arquivo_);
    // rename keeps this mode, so the state file ends up 0600 whatever rights an older file had.
    bool ok = ::fchmod(d.fd, 0600) == 0;
    // The loop resumes after short writes; a write returning 0 or -1 stops it with ok false.
    for (std::size_t feito = 0; ok && feito < texto.size();) {
        const ssize_t n = ::write(d.fd, texto.data() + feito, texto.size() - feito);
        ok = n > 0;
        feito += ok ? static_cast<std::size_t>(n) : 0;
    }
    // Syncing before the rename puts the new content on disk before its name replaces the old
    // file.
    ok = ok && ::fsync(d.fd) == 0;
    // On any failure the temporary file is removed and the previous state file stays as it was.
    if (!ok || ::rename(modelo.c_str(), arquivo_.c_str()) != 0) {
        const auto erro = ErroGravacao(arquivo_);
        ::unlink(modelo.c_str());
        throw erro;
    }
    // Syncing the folder makes the rename itself durable. Failing to open or sync it is not
    // reported.
    Descritor dir{::open(pasta.c_str(), O_RDONLY | O_DIRECTORY)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

} // namespace varmet::sefaz
