#pragma once

// Reading a whole input file with a size bound: a document comes from anywhere (a folder
// chosen by mistake, a device, a file of gigabytes), and nothing is read without a limit.

#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>

namespace varmet::mdfe {

// The largest input the program reads, far above any real manifest.
inline constexpr std::size_t kTamanhoMaximoArquivo = 50u * 1024u * 1024u;

// The bytes of a file. Throws ErroMDFe with the reason in Portuguese: not found, a folder, not
// readable, or larger than kTamanhoMaximoArquivo (named in the message).
std::string LerArquivoTexto(const std::filesystem::path& caminho);
// The rest of a stream, under the same bound; `nome` names it in the messages.
std::string LerFluxoTexto(std::istream& fluxo, const std::string& nome);

} // namespace varmet::mdfe
