#pragma once

// Municipality look-ups (IBGE code, name, state) used to complete the issuer's address.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace varmet::mdfe {

class ConsultaMunicipios {
public:
    virtual ~ConsultaMunicipios() = default;
    // IBGE code of a municipality by name and state abbreviation (letter case and accents
    // ignored); 0 when not found.
    virtual int CodigoPorNome(std::string_view nome, std::string_view uf) const = 0;
    // Name of a municipality by IBGE code; empty when not found.
    virtual std::string NomePorCodigo(int codigo) const = 0;
};

// The IBGE municipality table "municipios.csv" (columns codigo_ibge, nome, …, codigo_uf, …) of
// a folder. A missing or unreadable file gives an empty table.
class TabelaMunicipiosIbge : public ConsultaMunicipios {
public:
    explicit TabelaMunicipiosIbge(const std::filesystem::path& pasta);
    int CodigoPorNome(std::string_view nome, std::string_view uf) const override;
    std::string NomePorCodigo(int codigo) const override;
    bool Vazia() const { return nomes_.empty(); }

private:
    std::map<int, std::string> nomes_;
    std::map<std::pair<std::string, std::string>, int> codigos_; // (normalised name, UF)
};

} // namespace varmet::mdfe
