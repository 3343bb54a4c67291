#include "mdfe/ArquivoTexto.h"

#include "mdfe/ErroMDFe.h"

#include <fstream>
#include <system_error>

namespace varmet::mdfe {

namespace fs = std::filesystem;

std::string LerFluxoTexto(std::istream& fluxo, const std::string& nome) {
    std::string conteudo;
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

std::string LerArquivoTexto(const fs::path& caminho) {
    std::error_code erro;
    const auto estado = fs::status(caminho, erro);
    if (!fs::exists(estado)) {
        throw ErroMDFe("Arquivo não encontrado: " + caminho.string());
    }
    if (fs::is_directory(estado)) {
        throw ErroMDFe("O caminho " + caminho.string() + " é uma pasta, não um arquivo.");
    }
    if (fs::is_regular_file(estado)) {
        const auto tamanho = fs::file_size(caminho, erro);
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
    return LerFluxoTexto(in, caminho.string());
}

} // namespace varmet::mdfe
