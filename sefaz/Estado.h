#pragma once

// What the offline authority remembers between runs: the manifests it authorised (with their
// protocol and events), the batches it received and its number sequences. Kept in a JSON file
// rewritten whole (temporary file, then rename) after every change, so a crash never leaves a
// half-written state.
//
//   Estado estado("/tmp/sefaz.json");           // empty when the file does not exist yet
//   estado.Manifestos()[chave] = {...};
//   estado.Gravar();

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace varmet::sefaz {

struct EventoRegistrado {
    std::string tpEvento; // "110111", ...
    int nSeqEvento = 0;
    std::string nProt;
    std::string dhRegEvento;
    std::string infEvento; // the answer's infEvento element as sent
};

enum class Situacao { Autorizado, Cancelado, Encerrado };

struct ManifestoRegistrado {
    std::string cnpj; // issuer (digits, or the alphanumeric CNPJ)
    int tpEmit = 0;
    std::string placa;
    std::string ufFim;
    Situacao situacao = Situacao::Autorizado;
    int cStat = 100; // 100, or 150 when authorised out of time
    std::string nProt;
    std::string dhRecbto;
    std::string protMDFe; // the protocol element as sent
    std::vector<EventoRegistrado> eventos;
};

struct LoteRecebido {
    int tpAmb = 2;
    std::string protMDFe; // the outcome of its manifest
};

class Estado {
public:
    // Reads the file when it exists; raises std::runtime_error (Portuguese) when it cannot be read.
    explicit Estado(std::filesystem::path arquivo);

    std::map<std::string, ManifestoRegistrado>& Manifestos() { return manifestos_; }
    std::map<std::string, LoteRecebido>& Lotes() { return lotes_; }
    // The next number of a sequence ("protocolo", "recibo"), from 1.
    long long Proximo(const std::string& sequencia);

    // Writes everything to the file (mode 0600) through a temporary file in the same folder.
    void Gravar() const;
    const std::filesystem::path& Arquivo() const { return arquivo_; }

private:
    std::filesystem::path arquivo_;
    std::map<std::string, ManifestoRegistrado> manifestos_;
    std::map<std::string, LoteRecebido> lotes_;
    std::map<std::string, long long> sequencias_;
};

} // namespace varmet::sefaz
