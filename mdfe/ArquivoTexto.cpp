#include "mdfe/ArquivoTexto.h"

#include "mdfe/ErroMDFe.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace varmet::mdfe {

namespace fs = std::filesystem;

namespace {

// The blocks of the stream into one text, room for `previsto` bytes made first (the size of a
// regular file: the text then grows without being moved).
std::string lerBlocos(std::istream& fluxo, const std::string& nome, std::size_t previsto) {
    std::string conteudo;
    conteudo.reserve(std::min(previsto, kTamanhoMaximoArquivo));
    char bloco[65536];
    // Read in blocks until the end, never past the limit: a device like /dev/zero has no end.
    while (fluxo.read(bloco, sizeof bloco) || fluxo.gcount() > 0) {
        if (conteudo.size() + static_cast<std::size_t>(fluxo.gcount()) > kTamanhoMaximoArquivo) {
            throw ErroMDFe("O arquivo " + nome + " passa do limite de " +
                           std::to_string(kTamanhoMaximoArquivo / (1024 * 1024)) +
                           " MB para um documento.");
        }
        conteudo.append(bloco, static_cast<std::size_t>(fluxo.gcount()));
    }
    if (fluxo.bad()) {
        throw ErroMDFe("Não foi possível ler o arquivo " + nome + ".");
    }
    return conteudo;
}

} // namespace

std::string LerFluxoTexto(std::istream& fluxo, const std::string& nome) { return lerBlocos(fluxo, nome, 0); }

std::string LerArquivoTexto(const fs::path& caminho) {
    std::error_code erro;
    const auto estado = fs::status(caminho, erro);
    if (!fs::exists(estado)) {
        throw ErroMDFe("Arquivo não encontrado: " + caminho.string());
    }
    if (fs::is_directory(estado)) {
        throw ErroMDFe("O caminho " + caminho.string() + " é uma pasta, não um arquivo.");
    }
    std::uintmax_t tamanho = 0;
    if (fs::is_regular_file(estado)) {
        tamanho = fs::file_size(caminho, erro);
        if (!erro && tamanho > kTamanhoMaximoArquivo) {
            throw ErroMDFe("O arquivo " + caminho.string() + " passa do limite de " +
                           std::to_string(kTamanhoMaximoArquivo / (1024 * 1024)) +
                           " MB para um documento.");
        }
    }
    std::ifstream in(caminho, std::ios::binary);
    if (!in) {
        throw ErroMDFe("Não foi possível ler o arquivo " + caminho.string() + ".");
    }
    return lerBlocos(in, caminho.string(), erro ? 0 : static_cast<std::size_t>(tamanho));
}

} // namespace varmet::mdfe
