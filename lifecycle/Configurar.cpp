// TdtmMDFE.Configurar: the engine, mail and DAMDFE set-up from the program folder and the
// company's settings.

#include "lifecycle/Configurar.h"

#include "config/ProgramFolder.h"
#include "data/DtmMDFE.h"
#include "engine/DAMDFeClass.h"
#include "lifecycle/detail/Colunas.h"

#include <charconv>
#include <cstdint>
#include <filesystem>

namespace varmet::lifecycle {

namespace {

namespace fs = std::filesystem;
using detail::Aparado;

std::string Pasta(const fs::path& caminho) {
    std::string s = caminho.string();
    if (!s.ends_with('/'))
        s += '/';
    return s;
}

// The environment code as the settings hold it, read as text: 1 when empty or not a number.
int CodigoAmbiente(const std::string& texto) {
    int valor = 0;
    const char* fim = texto.data() + texto.size();
    const auto [ptr, erro] = std::from_chars(texto.data(), fim, valor);
    return texto.empty() || erro != std::errc() || ptr != fim ? 1 : valor;
}

// Time-out of an exchange with the authority when the company sets none (ms), and the largest
// one taken as meant (anything above reads as a mistake, not a wait of hours).
constexpr std::int64_t kTimeOutPadrao = 18000;
constexpr std::int64_t kTimeOutMaximo = 600000;

// Closes the settings query when the set-up ends, also on failure.
struct FecharAoSair {
    data::DataSet& ds;
    ~FecharAoSair() { ds.close(); }
};

} // namespace

PastasMDFe Pastas() {
    const fs::path programa = config::ProgramFolder();
    const fs::path documentos = programa / "MDFe" / "DOCUMENTOS";
    return {Pasta(programa / "Schemas"), Pasta(documentos), Pasta(documentos / "PDF"),
            Pasta(documentos / "ARQUIVOS"), Pasta(documentos / "TMP")};
}

void Configurar(data::TdtmMDFE& dtm) {
    // 1. Folders.
    const PastasMDFe pastas = Pastas();
    for (const std::string* p : {&pastas.PDF, &pastas.Arquivos, &pastas.TMP}) {
        fs::create_directories(*p);
    }

    auto& c = dtm.MotorMDFe.Configuracoes();
    // 2. Files.
    auto& arquivos = c.Arquivos();
    arquivos.AdicionarLiteral = true;
    arquivos.EmissaoPathMDFe = true;
    arquivos.SetSepararPorMes(true);
    arquivos.SepararPorCNPJ = true;
    arquivos.SepararPorModelo = true;
    arquivos.Salvar = true;
    arquivos.PathMDFe = pastas.Arquivos;
    arquivos.PathEvento = pastas.Arquivos;
    arquivos.SetPathSalvar(pastas.TMP);
    arquivos.SetPathSchemas(pastas.Schemas);

    // 3. General. The bundle goes last: it sets the three back-ends to its own.
    auto& geral = c.Geral();
    geral.FormaEmissao = mdfe::TpcnTipoEmissao::teNormal;
    geral.Salvar = true;
    geral.VersaoDF = mdfe::TVersaoMDFe::ve300;
    geral.SetSSLCryptLib(engine::TSSLCryptLib::cryCapicom);
    geral.SetSSLHttpLib(engine::TSSLHttpLib::httpWinINet);
    geral.SetSSLXmlSignLib(engine::TSSLXmlSignLib::xsMsXmlCapicom);
    geral.SetSSLLib(engine::TSSLLib::libCapicom);
    geral.ExibirErroSchema = true;
    geral.SetFormatoAlerta("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");

    // 4. The company's settings for model 58 (no row: every column reads as null).
    data::DataSet& cfg = dtm.qryCERTIFICADO_CONFIG;
    cfg.close();
    FecharAoSair fechar{cfg};
    cfg.open();
    const auto texto = [&cfg](const char* coluna) { return Aparado(cfg.field(coluna)); };

    // 5. Certificate.
    c.Certificados().SetModuloPkcs11(texto("PKCS11_MODULO"));
    c.Certificados().SetNumeroSerie(texto("CERTIFICADO_NUMERO"));
    c.Certificados().SetSenha(texto("CERTIFICADO_SENHA"));

    // 6. Web services.
    // The company's time-out bounds each exchange with the authority; unset, 18 s.
    auto& ws = c.WebServices();
    const data::Field& limite = cfg.field("WS_TIMEOUT");
    ws.SetTimeOut(!limite.isNull() && limite.asInt64() > 0 && limite.asInt64() <= kTimeOutMaximo
                      ? static_cast<int>(limite.asInt64())
                      : static_cast<int>(kTimeOutPadrao));
    ws.AguardarConsultaRet = 5000;
    ws.SetIntervaloTentativas(3000);
    ws.SetTentativas(10);
    ws.AjustaAguardaConsultaRet = true;
    ws.Salvar = true;
    ws.SetUF(texto("WS_UF_DESTINO"));
    ws.Visualizar = false;
    switch (CodigoAmbiente(cfg.field("ID_TIPO_AMBIENTE").asString())) {
    case 0:
        ws.Ambiente = mdfe::TpcnTipoAmbiente::taProducao;
        break;
    case 1:
        ws.Ambiente = mdfe::TpcnTipoAmbiente::taHomologacao;
        break;
    default:
        break; // any other code leaves the environment as it was
    }
    ws.SetProxyHost(texto("WS_PROXY_HOST"));
    ws.SetProxyPort(texto("WS_PROXY_PORTA"));
    ws.SetProxyUser(texto("WS_PROXY_USUARIO"));
    ws.SetProxyPass(texto("WS_PROXY_SENHA"));

    // 7. Mail.
    auto& mail = dtm.MotorMail;
    mail.IsHTML = false;
    mail.Host = texto("EMAIL_SERVIDOR");
    mail.Port = texto("EMAIL_PORTA");
    mail.Username = texto("EMAIL_USUARIO");
    mail.SetPassword(texto("EMAIL_SENHA"));
    mail.SSLImplicito = texto("EMAIL_SENHA_SEGURA") == "S";
    mail.STARTTLS = texto("EMAIL_SENHA_TLS") == "S";

    // 8. DAMDFE.
    if (engine::TDAMDFeClass* damdfe = dtm.MotorMDFe.DAMDFE()) {
        damdfe->SetPathPDF(pastas.PDF);
        damdfe->Logo = cfg.field("LOGOMARCA").asString(); // the image's path, as stored
    }
}

} // namespace varmet::lifecycle
