#pragma once

#include "engine/SenhaEmbaralhada.h"
#include "engine/ssl/SSLTipos.h"
#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/DateTime.h"
#include "mdfe/TimeZoneConf.h"
#include "mdfe/TipoEvento.h"

#include <memory>
#include <string>
#include <vector>

namespace varmet::engine {

class TMotorDFe;
class TDFeSSL;
class TConfiguracoes;

// Which back-ends a bundle choice sets (and the reverse, libCustom for other combinations).
struct TrioSSL {
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xmlSign;
};
TrioSSL TrioDoSSLLib(TSSLLib lib);
TSSLLib SSLLibDoTrio(const TrioSSL& trio);

// General settings. Every back-end choice is pushed into the engine's SSL at once.
class TGeralConf {
public:
    explicit TGeralConf(TConfiguracoes& dono) : dono_(dono) {}
    virtual ~TGeralConf() = default;

    static constexpr const char* kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

    TSSLLib SSLLib() const { return sslLib_; }
    void SetSSLLib(TSSLLib valor);
    TSSLCryptLib SSLCryptLib() const { return trio_.crypt; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return trio_.http; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return trio_.xmlSign; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    mdfe::TpcnTipoEmissao FormaEmissao = mdfe::TpcnTipoEmissao::teNormal;
    int FormaEmissaoCodigo() const;
    bool Salvar = true;
    bool ExibirErroSchema = true;
    // The stored text when it holds one of %TAGNIVEL% %TAG% %ID% %MSG% %DESCRICAO%, else the default.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string& valor) { formatoAlerta_ = valor; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

protected:
    TConfiguracoes& dono_;

private:
    void Aplicar(const TrioSSL& trio);
    TSSLLib sslLib_ = TSSLLib::libNone;
    TrioSSL trio_{TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone};
    std::string formatoAlerta_ = kFormatoAlertaPadrao;
};

class TGeralConfMDFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;
    mdfe::TVersaoMDFe VersaoDF = mdfe::TVersaoMDFe::ve300;
};

class TWebServicesConf {
public:
    explicit TWebServicesConf(TConfiguracoes& dono) : dono_(dono) {}

    const std::string& UF() const { return uf_; }
    // Only one of the 27 state abbreviations (exact, upper case) is taken; anything else is ignored.
    void SetUF(const std::string& valor);
    int UFCodigo() const { return ufCodigo_; }
    mdfe::TpcnTipoAmbiente Ambiente = mdfe::TpcnTipoAmbiente::taHomologacao;
    int AmbienteCodigo() const { return Ambiente == mdfe::TpcnTipoAmbiente::taProducao ? 1 : 2; }
    bool Visualizar = false;
    bool Salvar = false;
    bool AjustaAguardaConsultaRet = false;
    int AguardarConsultaRet = 0;
    int Tentativas() const { return tentativas_; }
    void SetTentativas(int valor) { tentativas_ = valor <= 0 ? 5 : valor; }
    unsigned IntervaloTentativas() const { return intervalo_; }
    void SetIntervaloTentativas(long long valor) { intervalo_ = valor <= 1000 ? 1000u : static_cast<unsigned>(valor); }

    int TimeOut() const { return timeOut_; }
    void SetTimeOut(int valor);
    bool TimeOutPorThread() const { return timeOutPorThread_; }
    void SetTimeOutPorThread(bool valor);
    const std::string& ProxyHost() const { return proxyHost_; }
    void SetProxyHost(const std::string& valor);
    const std::string& ProxyPort() const { return proxyPort_; }
    void SetProxyPort(const std::string& valor);
    const std::string& ProxyUser() const { return proxyUser_; }
    void SetProxyUser(const std::string& valor);
    std::string ProxyPass() const { return proxyPass_.Valor(); }
    void SetProxyPass(const std::string& valor);
    TSSLType SSLType() const { return sslType_; }
    void SetSSLType(TSSLType valor);
    // Extra trusted authorities (PEM file) for the servers' certificates, besides the system's.
    const std::string& ArquivoCA() const { return arquivoCA_; }
    void SetArquivoCA(const std::string& valor);

    std::string ResourceName = "MotorMDFeServicos";
    std::vector<std::string> Params;
    std::string QuebradeLinha = "|";
    mdfe::TTimeZoneConf TimeZoneConf;

private:
    TConfiguracoes& dono_;
    std::string uf_ = "SP";
    int ufCodigo_ = 35;
    int tentativas_ = 5;
    unsigned intervalo_ = 1000;
    int timeOut_ = 5000;
    bool timeOutPorThread_ = false;
    std::string proxyHost_, proxyPort_, proxyUser_;
    SenhaEmbaralhada proxyPass_;
    TSSLType sslType_ = TSSLType::LT_all;
    std::string arquivoCA_;
};

class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes& dono) : dono_(dono) {}

    const std::string& NumeroSerie() const { return numeroSerie_; }
    // A store serial (blanks removed, upper-cased) or a token certificate's PKCS#11 URI (trimmed).
    void SetNumeroSerie(const std::string& valor);
    // The password of the key; for a token certificate its PIN, when the settings keep it.
    std::string Senha() const { return senha_.Valor(); }
    void SetSenha(const std::string& valor);
    const std::string& ArquivoPFX() const { return arquivoPFX_; }
    void SetArquivoPFX(const std::string& valor);
    const std::string& DadosPFX() const { return dadosPFX_; }
    void SetDadosPFX(const std::string& valor);
    const std::string& URLPFX() const { return urlPFX_; }
    void SetURLPFX(const std::string& valor);
    bool VerificarValidade() const { return verificarValidade_; }
    void SetVerificarValidade(bool valor);
    // PKCS#11 module of the tokens (empty: the system's p11-kit proxy).
    const std::string& ModuloPkcs11() const { return moduloPkcs11_; }
    void SetModuloPkcs11(const std::string& valor);

private:
    TConfiguracoes& dono_;
    std::string numeroSerie_, arquivoPFX_, dadosPFX_, urlPFX_, moduloPkcs11_;
    SenhaEmbaralhada senha_;
    bool verificarValidade_ = true;
};

enum class TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TDownloadConf {
    std::string PathDownload; // empty: PathSalvar
    bool SepararPorNome = false;
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes& dono) : dono_(dono) {}
    virtual ~TArquivosConf() = default;

    bool Salvar = true;
    // Folders are returned trimmed and ending in "/"; empty ones default under the program folder.
    std::string PathSalvar() const;
    void SetPathSalvar(const std::string& valor) { pathSalvar_ = valor; }
    std::string PathSchemas() const;
    void SetPathSchemas(const std::string& valor) { pathSchemas_ = valor; }
    std::string IniServicos() const;
    void SetIniServicos(const std::string& valor) { iniServicos_ = valor; }
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return porMes_; }
    void SetSepararPorMes(bool valor); // false also turns SepararPorDia off
    bool SepararPorDia() const { return porDia_; }
    void SetSepararPorDia(bool valor); // true also turns SepararPorMes on
    std::vector<TTagOrdenacaoPath> OrdenacaoPath;
    TDownloadConf DownloadDFe;
    std::string PathDownload() const;

    // The folder for a file (created with its parents when missing).
    std::string GetPath(const std::string& aPath, const std::string& aLiteral, const std::string& cnpj = {},
                        const std::string& ie = {}, mdfe::DateTime data = {},
                        const std::string& modeloDescr = {});

protected:
    TConfiguracoes& dono_;

private:
    std::string pathSalvar_, pathSchemas_, iniServicos_;
    bool porMes_ = false;
    bool porDia_ = false;
};

class TArquivosConfMDFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;

    bool EmissaoPathMDFe = false;
    bool SalvarApenasMDFeProcessados = false;
    bool NormatizarMunicipios = false;
    std::string PathArquivoMunicipios;
    std::string PathMDFe;
    std::string PathEvento;

    std::string GetPathMDFe(mdfe::DateTime data = {}, const std::string& cnpj = {}, const std::string& ie = {});
    std::string GetPathEvento(mdfe::TpcnTpEvento tipoEvento, const std::string& cnpj = {},
                              const std::string& ie = {}, mdfe::DateTime data = {});
    std::string GetPathDownload(const std::string& xNome, const std::string& cnpj = {},
                                const std::string& ie = {}, mdfe::DateTime data = {});
    std::string GetPathDownloadEvento(mdfe::TpcnTpEvento tipoEvento, const std::string& xNome,
                                      const std::string& cnpj = {}, const std::string& ie = {},
                                      mdfe::DateTime data = {});
};

// Technical-responsible code. The CSRT is a secret: kept scrambled, never logged or shown.
class TRespTecConf {
public:
    int IdCSRT = 0;
    std::string CSRT() const { return csrt_.Valor(); }
    void SetCSRT(const std::string& valor) { csrt_.Definir(valor); }

private:
    SenhaEmbaralhada csrt_;
};

// The engine's configuration. Its records push every certificate, proxy, time-out and back-end
// setting into the owner's SSL at once, so the two never diverge.
class TConfiguracoes {
public:
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    TGeralConf& Geral() { return *geral_; }
    TWebServicesConf& WebServices() { return *webServices_; }
    TCertificadosConf& Certificados() { return *certificados_; }
    TArquivosConf& Arquivos() { return *arquivos_; }
    TRespTecConf& RespTec() { return *respTec_; }

    // The engine that owns this configuration (nullptr when alone) and its SSL.
    TMotorDFe* Owner() const { return owner_; }
    TDFeSSL* SSL() const;

    std::string SessaoIni;
    std::string ChaveCryptINI;

protected:
    TConfiguracoes(TMotorDFe* owner, std::unique_ptr<TGeralConf> geral, std::unique_ptr<TArquivosConf> arquivos);

private:
    TMotorDFe* owner_;
    std::unique_ptr<TGeralConf> geral_;
    std::unique_ptr<TWebServicesConf> webServices_;
    std::unique_ptr<TCertificadosConf> certificados_;
    std::unique_ptr<TArquivosConf> arquivos_;
    std::unique_ptr<TRespTecConf> respTec_;
};

class TConfiguracoesMDFe : public TConfiguracoes {
public:
    explicit TConfiguracoesMDFe(TMotorDFe* owner = nullptr);

    TGeralConfMDFe& Geral() { return static_cast<TGeralConfMDFe&>(TConfiguracoes::Geral()); }
    TArquivosConfMDFe& Arquivos() { return static_cast<TArquivosConfMDFe&>(TConfiguracoes::Arquivos()); }
};

} // namespace varmet::engine
