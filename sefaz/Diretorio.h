#pragma once

// The service-directory text (the file MotorMDFeServicos.ini beside the program) that points
// every state, in both environments, at the offline authority on 127.0.0.1, and names its
// authority file, which the program then trusts for those addresses only.

#include <filesystem>
#include <string>

namespace varmet::sefaz {

// Its last line is kFimDiretorio, so a script reading the text as it is printed knows it is whole.
std::string TextoDiretorio(int porta, const std::filesystem::path& arquivoAc);

inline constexpr const char* kFimDiretorio = "; fim do diretório do varmet-sefaz";

} // namespace varmet::sefaz
