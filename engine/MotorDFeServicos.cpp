// The engine's service directory: loading it and looking up service addresses and versions.

#include "engine/MotorDFe.h"
#include "engine/RecursoServicos.h"
#include "engine/ssl/DFeSSL.h"
#include "engine/ssl/RequisicaoHttps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

namespace varmet::engine {

namespace fs = std::filesystem;

namespace {

// Versions are compared in hundredths, the precision of their "0.00" text.
long long Centesimos(double v) { return std::llround(v * 100.0); }

// Upper case byte by byte through unsigned char, so bytes above 127 do not reach toupper as
// negative values.
std::string Maiusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Trims spaces, tabs, CR and LF from both ends; a text made only of these gives an empty string.
std::string Aparar(const std::string& s) {
    const auto ini = s.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) {
        return {};
    }
    return s.substr(ini, s.find_last_not_of(" \t\r\n") - ini + 1);
}

// Splits on LF and drops one CR before it. A final newline adds no empty line: "a\nb\n" gives
// {"a","b"}, while "a\n\nb" keeps the empty middle line.
std::vector<std::string> Linhas(std::string_view texto) {
    std::vector<std::string> linhas;
    while (!texto.empty()) {
        const auto nl = texto.find('\n');
        std::string_view linha = texto.substr(0, nl);
        if (!linha.empty() && linha.back() == '\r') {
            linha.remove_suffix(1);
        }
        linhas.emplace_back(linha);
        texto.remove_prefix(nl == std::string_view::npos ? texto.size() : nl + 1);
    }
    return linhas;
}

std::string Aspas(const std::string& s) { return "\"" + s + "\""; }

} // namespace

void TMotorDFe::CarregarParamsServicos(bool apenasSeNaoCarregado) {
    if (apenasSeNaoCarregado && paramsServicosCarregados_) {
        return;
    }
    auto& ws = Configuracoes().WebServices();
    // Params filled by the caller wins over both file and resource. Once read, it keeps the lines,
    // so a later full reload reparses them without reading the file again.
    if (ws.Params.empty()) {
        const std::string arquivo = Configuracoes().Arquivos().IniServicos();
        std::error_code ec;
        // A blank setting, or a name that is not a regular file, falls back to the resource; the
        // error_code keeps the check from throwing.
        if (!Aparar(arquivo).empty() && fs::is_regular_file(arquivo, ec)) {
            std::ifstream entrada(arquivo, std::ios::binary);
            if (!entrada) {
                // When the log handler takes the error, this call leaves the directory and its
                // loaded flag as they were, so the next lookup tries again.
                GerarException("Não foi possível ler o arquivo de serviços: " + arquivo);
                return;
            }
            const std::string conteudo{std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
            ws.Params = Linhas(conteudo);
        } else if (const auto recurso = RecursoDoPrograma(ws.ResourceName)) {
            ws.Params = Linhas(*recurso);
        } else {
            GerarException("Recurso " + Aspas(ws.ResourceName) + " não encontrado no programa");
            return;
        }
    }
    // The lines are joined again with LF for the parser, so Params set by hand and file contents
    // parse the same way.
    std::string texto;
    for (const auto& linha : ws.Params) {
        texto += linha;
        texto += '\n';
    }
    paramsServicos_ = config::IniText::parse(texto);
    paramsServicosCarregados_ = true;

    // A section may name an authority file (ArquivoCA) trusted for its own service addresses
    // only, such as the one of a local training authority.
    auto& autoridades = SSL().ArquivoCAPorOrigem;
    // The map is rebuilt on every load, so origins that left the directory lose their authority
    // file.
    autoridades.clear();
    for (const auto& sessao : paramsServicos_.sections()) {
        const std::string arquivoCA = Aparar(paramsServicos_.value(sessao, "ArquivoCA").value_or(""));
        if (arquivoCA.empty()) {
            continue;
        }
        for (const auto& chave : paramsServicos_.keys(sessao)) {
            const auto separador = chave.rfind('_');
            // Only versioned keys count as addresses: a suffix after the last '_' must read as a
            // positive version. Keys without '_', such as Usar or ArquivoCA, are skipped.
            if (separador == std::string::npos || TextoParaVersaoSchema(chave.substr(separador + 1)) <= 0) {
                continue;
            }
            // An address that gives no HTTPS origin is skipped. When two sections list the same
            // origin, the later one's file wins.
            const std::string origem = OrigemHttps(paramsServicos_.value(sessao, chave).value_or(""));
            if (!origem.empty()) {
                autoridades[origem] = arquivoCA;
            }
        }
    }
}

void TMotorDFe::LerServicoChaveDeParams(const std::string& nomeSessao, const std::string& nomeServico,
                                        double& versao, std::string& url) {
    // Cleared first, so an absent section returns an empty url and leaves versao untouched.
    url.clear();
    CarregarParamsServicos(true);
    if (!paramsServicos_.hasSection(nomeSessao)) {
        return;
    }
    const std::string prefixo = Maiusculas(nomeServico + "_");
    url = paramsServicos_.value(nomeSessao, prefixo + VersaoSchemaParaTexto(versao)).value_or("");
    if (!url.empty()) {
        return;
    }
    // No key for the requested version: the highest version below it that the section lists.
    std::string melhorChave;
    double melhor = 0;
    for (const auto& chave : paramsServicos_.keys(nomeSessao)) {
        if (!Maiusculas(chave).starts_with(prefixo)) {
            continue;
        }
        const double v = TextoParaVersaoSchema(chave.substr(prefixo.size()));
        // Hundredths keep rounding noise from deciding. With keys STATUS_1.00 and STATUS_3.00 and
        // versao 2.00 missing, 1.00 wins: it is the highest not above 2.00.
        if (v > 0 && Centesimos(v) > Centesimos(melhor) && Centesimos(v) <= Centesimos(versao)) {
            melhor = v;
            melhorChave = chave;
        }
    }
    versao = melhor;
    // With no candidate, versao is 0 and the plain service name is tried as the key. A requested
    // versao of 0 admits no candidate, so such calls end here unless the first lookup found a
    // value.
    url = paramsServicos_.value(nomeSessao, versao == 0 ? nomeServico : melhorChave).value_or("");
}

void TMotorDFe::LerServicoDeParams(const std::string& modeloDFe, const std::string& uf,
                                   mdfe::TpcnTipoAmbiente ambiente, const std::string& nomeServico, double& versao,
                                   std::string& url, std::string& servico, std::string& soapAction) {
    url.clear();
    servico.clear();
    soapAction.clear();
    // When the log handler takes the error, the call returns with url, servico and soapAction
    // empty.
    if (modeloDFe.empty()) {
        GerarException("ModeloDFe não pode ser vazio");
        return;
    }
    if (uf.empty()) {
        GerarException("UF não pode ser vazia");
        return;
    }
    CarregarParamsServicos(true);
    const std::string& arquivo = Configuracoes().WebServices().ResourceName;

    // The service's key in a section named by a key of `sessao` (WSDL, SoapAction), when set.
    const auto lerIndicado = [&](const std::string& sessao, const char* chave, std::string& destino) {
        const std::string indicada = paramsServicos_.value(sessao, chave).value_or("");
        if (!indicada.empty()) {
            // A copy, so the indicated section's fallback cannot lower the caller's versao.
            double v = versao;
            LerServicoChaveDeParams(indicada, nomeServico, v, destino);
        }
    };

    // For example "<modelo>_SP_H" in homologation. Every other environment gives the P section.
    std::string sessao = modeloDFe + "_" + uf + "_" +
                         (ambiente == mdfe::TpcnTipoAmbiente::taHomologacao ? "H" : "P");
    std::vector<std::string> visitadas;
    double versaoDiretorio = versao;
    LerServicoChaveDeParams(sessao, nomeServico, versaoDiretorio, url);
    // WSDL and SoapAction come only from the first section, never from sections reached through
    // Usar.
    lerIndicado(sessao, "WSDL", servico);
    lerIndicado(sessao, "SoapAction", soapAction);
    // Follows Usar until a section yields an address. visitadas, compared by INI name rules, stops
    // a cycle such as A→B→A. The first section's absence is also reported here.
    while (url.empty()) {
        const bool repetida = std::any_of(visitadas.begin(), visitadas.end(), [&](const std::string& s) {
            return config::IniNamesEqual(s, sessao);
        });
        if (repetida) {
            GerarException("Redirecionamento circular detectado: Sessão " + Aspas(sessao) + " no arquivo " +
                           Aspas(arquivo));
            return;
        }
        visitadas.push_back(sessao);
        if (!paramsServicos_.hasSection(sessao)) {
            GerarException("Sessão " + Aspas(sessao) + ", não encontrada no arquivo " + Aspas(arquivo));
            return;
        }
        const std::string usar = paramsServicos_.value(sessao, "Usar").value_or("");
        if (usar.empty()) {
            GerarException("URL para o serviço " + Aspas(nomeServico) + " não encontrada na sessão " + Aspas(sessao) +
                           " no arquivo " + Aspas(arquivo));
            return;
        }
        sessao = usar;
        // Each hop starts again from the requested version, so a version lowered in one section
        // does not carry into the next.
        versaoDiretorio = versao;
        LerServicoChaveDeParams(sessao, nomeServico, versaoDiretorio, url);
    }

    // The version in effect is the one of the schema the message is written in, when the
    // service has one and a file of it is present at or below the requested version.
    const std::string schema = SchemaDoServico(nomeServico);
    if (!schema.empty()) {
        double versaoSchema = versao;
        LocalizarArquivoSchema(schema, versaoSchema);
        if (versaoSchema > 0) {
            versaoDiretorio = versaoSchema;
        }
    }
    // versao changes only on a positive result. With a request of 3.00, only a 1.00 key in the
    // directory and a 3.00 schema file present, the result is 3.00; with neither, the caller's
    // value stays.
    if (versaoDiretorio > 0) {
        versao = versaoDiretorio;
    }
}

// versao is a by-value copy, so the version in effect is discarded and only the address comes
// back.
std::string TMotorDFe::LerURLDeParams(const std::string& modeloDFe, const std::string& uf, double versao,
                                      const std::string& chave, mdfe::TpcnTipoAmbiente ambiente) {
    std::string url, servico, soapAction;
    LerServicoDeParams(modeloDFe, uf, ambiente, chave, versao, url, servico, soapAction);
    return url;
}

// Version 0 makes each section answer with its plain key, such as "URL-QRCode".
std::string TMotorDFe::LerURLDeParams(const std::string& uf, mdfe::TpcnTipoAmbiente ambiente,
                                      const std::string& chave) {
    return LerURLDeParams(GetNomeModeloDFe(), uf, 0, chave, ambiente);
}

} // namespace varmet::engine
