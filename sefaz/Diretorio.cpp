/*
 * Builds the service-directory text. Each of the 27 state codes gets a production and a
 * homologation section, and each of these redirects with Usar= to one shared section. That section
 * names the authority file and the local address of every service for layout versions 1.00 and
 * 3.00. The text ends with the kFimDiretorio marker.
 */
#include "sefaz/Diretorio.h"

#include "sefaz/Servicos.h"

namespace varmet::sefaz {

namespace {

constexpr const char* kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RS", "RR", "SC", "SE", "SP", "TO"};
constexpr const char* kSecao = "MDFe_VARMET_SEFAZ";

} // namespace

std::string TextoDiretorio(int porta, const std::filesystem::path& arquivoAc) {
    const std::string base = "https://127.0.0.1:" + std::to_string(porta);
    std::string t = "; Diretório de serviços do MDF-e para treinar com o varmet-sefaz (" + base + ").\n"
                    "; Grave este texto como MotorMDFeServicos.ini na pasta do programa.\n";
    for (const char* uf : kUFs) {
        // For example, "SP" yields the sections [MDFe_SP_P] and [MDFe_SP_H].
        for (const char* ambiente : {"P", "H"}) {
            t += std::string("\n[MDFe_") + uf + "_" + ambiente + "]\nUsar=" + kSecao + "\n";
        }
    }
    t += std::string("\n[") + kSecao + "]\n";
    t += "; Autoridade certificadora do varmet-sefaz, confiada só para os endereços desta seção.\n";
    // The path is made absolute so that it still names the file when the text is read from the
    // program's folder.
    t += "ArquivoCA=" + std::filesystem::absolute(arquivoAc).string() + "\n";
    for (const char* versao : {"1.00", "3.00"}) {
        for (const auto& s : Servicos()) {
            if (s.servico == Servico::RecepcaoSinc && std::string(versao) == "1.00") continue;
            t += s.chave + "_" + versao + "=" + base + s.caminho + "\n";
        }
    }
    // These two addresses stay on the public portal rather than on 127.0.0.1.
    t += "URL-QRCode=https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode\n";
    t += "URL-ConsultaMDFe=https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta\n";
    // Must remain the last line, because readers stop at it.
    t += std::string(kFimDiretorio) + "\n";
    return t;
}

} // namespace varmet::sefaz
