/*
 * Loads a municipality CSV into two maps, IBGE code to name and (normalised name, state) to code,
 * and answers both look-ups from them. Names are keyed through normalizado, which CodigoPorNome
 * also applies to its argument, so stored and queried names compare in one form. Rows with too few
 * fields or a code that is not a positive integer are skipped; a later row with the same code, or
 * the same name and state, overwrites the earlier one.
 */
#include "mdfe/TabelaMunicipios.h"

#include "mdfe/TextoXml.h"
#include "mdfe/UF.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <vector>

namespace varmet::mdfe {

namespace {

// Upper case without accents, blanks collapsed: the form names are compared in.
std::string normalizado(std::string_view nome) {
    // Collapses blank runs, strips accents and turns line breaks into spaces; the loop then only
    // needs to upper-case ASCII letters, since accent removal leaves nothing else.
    std::string s = FilterXmlText(nome, true, true, " ");
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// Splits one CSV line (fields may be quoted, with "" for a quote).
std::vector<std::string> campos(std::string_view linha) {
    // Starts with one empty field, so an empty line yields one empty field and each comma outside
    // quotes opens the next; a CR outside quotes is dropped because the file is read in binary
    // mode.
    std::vector<std::string> out(1);
    bool aspas = false;
    for (std::size_t i = 0; i < linha.size(); ++i) {
        const char c = linha[i];
        if (aspas) {
            if (c == '"' && i + 1 < linha.size() && linha[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else if (c == '"') {
                aspas = false;
            } else {
                out.back() += c;
            }
        } else if (c == '"') {
            aspas = true;
        } else if (c == ',') {
            out.emplace_back();
        } else if (c != '\r') {
            out.back() += c;
        }
    }
    return out;
}

int inteiro(std::string_view s) {
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Text that from_chars rejects gives 0, which the constructor treats as no code; leading
    // digits followed by other characters still parse, e.g. "123x" gives 123.
    return r.ec == std::errc() ? v : 0;
}

} // namespace

TabelaMunicipiosIbge::TabelaMunicipiosIbge(const std::filesystem::path& pasta) {
    std::ifstream f(pasta / "municipios.csv", std::ios::binary);
    if (!f) {
        return;
    }
    std::string linha;
    std::getline(f, linha);
    const auto cabecalho = campos(linha);
    // Fallback positions for headers that lack these names; the first line is always consumed as
    // the header.
    std::size_t colCodigo = 0, colNome = 1, colUF = 5;
    for (std::size_t i = 0; i < cabecalho.size(); ++i) {
        if (cabecalho[i] == "codigo_ibge") {
            colCodigo = i;
        } else if (cabecalho[i] == "nome") {
            colNome = i;
        } else if (cabecalho[i] == "codigo_uf") {
            colUF = i;
        }
    }
    while (std::getline(f, linha)) {
        const auto c = campos(linha);
        // Ensures every index read below exists.
        if (c.size() <= std::max({colCodigo, colNome, colUF})) {
            continue;
        }
        const int codigo = inteiro(c[colCodigo]);
        if (codigo <= 0) {
            continue;
        }
        nomes_[codigo] = c[colNome];
        // The state part of the key is what StateOfCode gives for the numeric state column;
        // CodigoPorNome matches it against an upper-cased abbreviation.
        codigos_[{normalizado(c[colNome]), StateOfCode(inteiro(c[colUF]))}] = codigo;
    }
}

int TabelaMunicipiosIbge::CodigoPorNome(std::string_view nome, std::string_view uf) const {
    // Only ASCII case is folded in the state; blanks are not trimmed.
    std::string sigla(uf);
    for (char& ch : sigla) {
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    const auto it = codigos_.find({normalizado(nome), sigla});
    return it == codigos_.end() ? 0 : it->second;
}

std::string TabelaMunicipiosIbge::NomePorCodigo(int codigo) const {
    const auto it = nomes_.find(codigo);
    return it == nomes_.end() ? std::string() : it->second;
}

} // namespace varmet::mdfe
