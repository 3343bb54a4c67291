#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/MotorMailSMTP.h"
#include "engine/TextoManifesto.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/MDFeW.h"
#include "tests/engine/ServidorSmtpTeste.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"
#include "tests/support/TempProgramFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

using namespace varmet::engine;
using namespace varmet::mdfe;
using varmet::testing::Certificados;
using varmet::testing::ReadFile;
using varmet::testing::TempProgramFolder;
using testing::HasSubstr;
using testing::StartsWith;
namespace fs = std::filesystem;

using varmet::testing::MensagemDe;

namespace {

// The message of an engine exception; any other exception fails the test.
template <class F>
std::string Erro(F&& f) {
    return MensagemDe<EMotorDFeException>(std::forward<F>(f));
}

// The QR-code page of the service directory the program carries.
constexpr const char* kUrlQRCode = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode";

// A program folder and an engine set up as the application sets it: the company certificate,
// the official schemas, manifests kept by CNPJ, model, month of issue and literal.
struct Ambiente {
    TempProgramFolder programa;
    TMotorMDFe motor;
    fs::path arquivos = programa.path() / "ARQUIVOS";

    Ambiente() {
        auto& c = motor.Configuracoes();
        c.Geral().SetSSLLib(TSSLLib::libCapicom);
        c.Geral().SetFormatoAlerta("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
        c.Certificados().SetArquivoPFX(Certificados().empresaPfx.string());
        c.Certificados().SetSenha(Certificados().senha);
        auto& a = c.Arquivos();
        a.SetPathSchemas(VARMET_TEST_SCHEMAS_DIR);
        a.SetPathSalvar((programa.path() / "TMP").string());
        a.PathMDFe = arquivos.string();
        a.AdicionarLiteral = a.EmissaoPathMDFe = a.SepararPorCNPJ = a.SepararPorModelo = a.Salvar = true;
        a.SetSepararPorMes(true);
        c.WebServices().SetUF("SP");
        c.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    }
    TManifestos& manifestos() { return motor.Manifestos(); }
};

// A road manifest of an own-cargo issuer carrying one NF-e, issued in December 2023.
void PreencherRodoviario(TMDFe& m) {
    m.Ide.cUF = 35;
    m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCargaPropria;
    m.Ide.serie = 1;
    m.Ide.nMDF = 123;
    m.Ide.cMDF = 10000001;
    m.Ide.modal = TModalMDFe::moRodoviario;
    m.Ide.dhEmi = DateTime::fromParts(2023, 12, 28, 10, 20, 30);
    m.Ide.UFIni = "SP";
    m.Ide.UFFim = "MG";
    auto& carrega = m.Ide.infMunCarrega.New();
    carrega.cMunCarrega = 3550308;
    carrega.xMunCarrega = "SAO PAULO";
    m.emit.CNPJCPF = "11222333000181";
    m.emit.IE = "111111111111";
    m.emit.xNome = "EMPRESA TESTE LTDA";
    m.emit.enderEmit.xLgr = "RUA DAS FLORES";
    m.emit.enderEmit.nro = "100";
    m.emit.enderEmit.xBairro = "CENTRO";
    m.emit.enderEmit.cMun = 3550308;
    m.emit.enderEmit.xMun = "SAO PAULO";
    m.emit.enderEmit.UF = "SP";
    auto& v = m.rodo.veicTracao;
    v.placa = "ABC1234";
    v.tara = 5000;
    v.tpRod = TpcteTipoRodado::trTruck;
    v.tpCar = TpcteTipoCarroceria::tcFechada;
    v.UF = "SP";
    auto& condutor = v.condutor.New();
    condutor.xNome = "JOAO DA SILVA";
    condutor.CPF = "11144477735";
    auto& descarga = m.infDoc.infMunDescarga.New();
    descarga.cMunDescarga = 3106200;
    descarga.xMunDescarga = "BELO HORIZONTE";
    descarga.infNFe.New().chNFe = BuildAccessKey(35, "11222333000181", "55", 1, 1, 1, 1, m.Ide.dhEmi);
    m.tot.qNFe = 1;
    m.tot.vCarga = Decimal(1500);
    m.tot.cUnid = TUnidMed::uKG;
    m.tot.qCarga = Decimal(100);
}

std::string Chave(const TMDFe& m) {
    return BuildAccessKey(m.Ide.cUF, m.emit.CNPJCPF, m.Ide.modelo, m.Ide.serie, m.Ide.nMDF, 1, m.Ide.cMDF,
                          m.Ide.dhEmi);
}

std::string Exemplo() { return ReadFile(std::string(VARMET_TEST_SOURCE_DIR) + "/tests/engine/dados/mdfe-exemplo.xml"); }

bool XmlSec1Aceita(const fs::path& arquivo) {
    return varmet::testing::Executar("xmlsec1 --verify --trusted-pem " + varmet::testing::Aspas(Certificados().ca) +
                                     " --id-attr:Id infMDFe " + varmet::testing::Aspas(arquivo))
               .status == 0;
}

// Records what the engine asks of the report component; its PDFs are small files.
class DamdfeTeste : public TDAMDFeClass {
public:
    std::vector<const TMDFe*> impressos, pdfs;
    void ImprimirDAMDFe(const TMDFe* m) override { impressos.push_back(m); }
    void ImprimirDAMDFePDF(const TMDFe* m) override {
        pdfs.push_back(m);
        fs::create_directories(PathPDF());
        std::ofstream(PathPDF() + NormalizeAccessKey(m->infMDFe.Id) + "-mdfe.pdf", std::ios::binary) << "%PDF-1.4 teste";
    }
};

} // namespace

TEST(TManifestos, ItemNovoTrazOsValoresDaConfiguracao) {
    TMotorMDFe motor;
    auto& c = motor.Configuracoes();
    c.Geral().VersaoDF = TVersaoMDFe::ve100;
    c.Geral().FormaEmissao = TpcnTipoEmissao::teContingencia;
    c.WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    auto& m = motor.Manifestos().Add().MDFe();
    EXPECT_EQ(m.Ide.modelo, "58");
    EXPECT_EQ(m.infMDFe.versao, 1.00);
    EXPECT_EQ(m.Ide.verProc, "MotorMDFe");
    EXPECT_EQ(m.Ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(m.Ide.tpEmis, TpcnTipoEmissao::teContingencia);
    c.Geral().VersaoDF = TVersaoMDFe::ve300;
    EXPECT_EQ(motor.Manifestos().Insert(0).MDFe().infMDFe.versao, 3.00);
    EXPECT_EQ(motor.Manifestos().Count(), 2u);
    EXPECT_EQ(motor.Manifestos().Items(1).MDFe().infMDFe.versao, 1.00);

    struct OutroMotor : TMotorDFe {
        OutroMotor() : TMotorDFe([](TMotorDFe* d) { return std::make_unique<TConfiguracoesMDFe>(d); }) {}
    } outro;
    EXPECT_EQ(Erro([&] { TManifestos colecao(&outro); }), "AOwner deve ser do tipo TMotorMDFe");
}

// Generate, sign, validate and save, with the application's settings. The manifest was issued
// in December 2023, so it lands in the December folder whatever the day of the test.
TEST(TManifestos, GeraAssinaValidaESalvaNaPastaDoMesDeEmissao) {
    Ambiente a;
    auto& m = a.manifestos().Add();
    PreencherRodoviario(m.MDFe());
    a.manifestos().Assinar();
    ASSERT_NO_THROW(a.manifestos().Validar()) << m.ErroValidacaoCompleto;

    const std::string chave = m.NumID();
    EXPECT_EQ(chave, Chave(m.MDFe()));
    EXPECT_EQ(m.Alertas, "");
    EXPECT_THAT(m.XMLOriginal(), StartsWith(kDeclaracaoUtf8));
    EXPECT_EQ(m.XMLAssinadoAtual(), m.XMLOriginal());
    EXPECT_EQ(m.MDFe().signature.URI, "#MDFe" + chave);
    EXPECT_FALSE(m.MDFe().signature.SignatureValue.empty());
    EXPECT_EQ(m.MDFe().infMDFeSupl.qrCodMDFe, std::string(kUrlQRCode) + "?chMDFe=" + chave + "&tpAmb=2");
    EXPECT_THAT(m.XMLOriginal(), HasSubstr("<qrCodMDFe><![CDATA[" + m.MDFe().infMDFeSupl.qrCodMDFe + "]]>"));

    const fs::path arquivo = a.arquivos / "11222333000181" / "MDFe" / "202312" / "MDFe" / (chave + "-mdfe.xml");
    EXPECT_EQ(ReadFile(arquivo), m.XMLOriginal());
    EXPECT_TRUE(XmlSec1Aceita(arquivo));
    EXPECT_TRUE(m.VerificarAssinatura()) << m.ErroValidacao;

    // Saving names the item's file; the collection saves every item to a given folder.
    ASSERT_TRUE(m.GravarXML());
    EXPECT_EQ(m.NomeArq, arquivo.string());
    ASSERT_TRUE(a.manifestos().GravarXML((a.programa.path() / "exportados" / "copia.xml").string()));
    EXPECT_EQ(ReadFile(a.programa.path() / "exportados" / "copia.xml"), m.XMLOriginal());
}

// The PAA group inside infMDFe carries a SignatureValue of its own: the manifest's signature is
// still made, read back from the Signature element and verified.
TEST(TManifestos, ManifestoComGrupoPAAAssinaEVerifica) {
    Ambiente a;
    auto& m = a.manifestos().Add();
    PreencherRodoviario(m.MDFe());
    m.MDFe().infPAA.CNPJPAA = "11222333000181";
    m.MDFe().infPAA.PAASignature.SignatureValue = "c2lnbmF0dXJlIGRhIFBBQQ==";
    m.MDFe().infPAA.PAASignature.RSAKeyValue.Modulus = "bW9kdWx1cyBkYSBjaGF2ZQ==";
    m.MDFe().infPAA.PAASignature.RSAKeyValue.Exponent = "AQAB";
    ASSERT_NO_THROW(a.manifestos().Assinar());
    ASSERT_NO_THROW(a.manifestos().Validar()) << m.ErroValidacaoCompleto;
    EXPECT_NE(m.MDFe().signature.SignatureValue, m.MDFe().infPAA.PAASignature.SignatureValue);
    EXPECT_THAT(m.XMLOriginal(), HasSubstr("<PAASignature><SignatureValue>c2lnbmF0dXJlIGRhIFBBQQ=="));
    EXPECT_TRUE(m.VerificarAssinatura()) << m.ErroValidacao;
    const fs::path arquivo = a.programa.path() / "paa.xml";
    ASSERT_TRUE(a.manifestos().GravarXML(arquivo.string()));
    EXPECT_TRUE(XmlSec1Aceita(arquivo));
}

// Signing writes again only what follows infMDFe (the QR code and the signature): the signed
// text must be the very text a whole new generation of the signed document gives, whatever
// the document holds.
TEST(TManifestos, AssinadoIgualAUmaNovaGeracaoDoDocumento) {
    Ambiente a;
    a.motor.Configuracoes().Arquivos().Salvar = false;
    using namespace varmet::testing;
    struct Caso {
        const char* nome;
        std::function<void(TMDFe&)> preencher;
        bool identar = false;
        int assinaturas = 1;
    };
    const Caso casos[] = {
        {"rodoviário", PreencherRodoviario},
        {"rodoviário com CT-e, com assinatura de exemplo", ManifestoRodoviarioCTe},
        {"aquaviário", ManifestoAquaviario},
        {"aéreo", ManifestoAereo},
        {"ferroviário", ManifestoFerroviario},
        {"QR code antigo",
         [](TMDFe& m) {
             PreencherRodoviario(m);
             m.infMDFeSupl.qrCodMDFe = "https://antigo.exemplo/qrCode?chMDFe=1&tpAmb=2";
         }},
        {"assinado duas vezes", PreencherRodoviario, false, 2},
        {"contingência",
         [](TMDFe& m) {
             PreencherRodoviario(m);
             m.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
         }},
        {"caracteres especiais",
         [](TMDFe& m) {
             PreencherRodoviario(m);
             m.emit.xNome = "A & B <LTDA> \"AÇÃO\" D'ÁGUA ]]>";
             m.infAdic.infCpl = "linha 1\r\nlinha 2 & <3> \"aspas\"";
         }},
        {"identado", PreencherRodoviario, true},
        {"autorizado",
         [](TMDFe& m) {
             ManifestoRodoviarioCTe(m);
             TMDFeW(m).GerarXml();
             AutorizacaoExemplo(m);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        a.motor.Configuracoes().Geral().IdentarXML = c.identar;
        a.manifestos().Clear();
        auto& m = a.manifestos().Add();
        c.preencher(m.MDFe());
        m.MDFe().emit.CNPJCPF = "11222333000181";
        for (int i = 0; i < c.assinaturas; ++i) {
            ASSERT_NO_THROW(m.Assinar());
        }
        const std::string assinado = m.XMLAssinadoAtual();
        const std::string alertas = m.Alertas;
        const TSignature assinatura = m.MDFe().signature;
        EXPECT_EQ(m.XMLOriginal(), assinado);
        EXPECT_FALSE(assinatura.SignatureValue.empty());
        EXPECT_THAT(assinado, HasSubstr("<SignatureValue>" + assinatura.SignatureValue +
                                        "</SignatureValue>"));

        m.GerarXML();
        EXPECT_EQ(m.XMLOriginal(), assinado);
        EXPECT_EQ(m.Alertas, alertas);
        // Line breaks added after signing change what the digest covers, and the text of an
        // authorised manifest keeps the certificate of the protocol's signature (the last one):
        // the others must verify.
        if (!c.identar && m.MDFe().procMDFe.nProt.empty()) {
            const fs::path arquivo = a.programa.path() / "assinado.xml";
            std::ofstream(arquivo, std::ios::binary) << assinado;
            EXPECT_TRUE(XmlSec1Aceita(arquivo));
        }
    }
}

// The technical responsible's CSRT reaches the document only as its hash, computed by the
// engine's crypto library.
TEST(TManifestos, HashDoCSRTCalculadoPeloMotor) {
    TMotorMDFe motor;
    motor.Configuracoes().Geral().SetSSLLib(TSSLLib::libCapicom);
    motor.Configuracoes().RespTec().IdCSRT = 1;
    motor.Configuracoes().RespTec().SetCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    auto& m = motor.Manifestos().Add();
    PreencherRodoviario(m.MDFe());
    m.MDFe().infRespTec.CNPJ = "11222333000181";
    m.MDFe().infRespTec.xContato = "SUPORTE";
    m.MDFe().infRespTec.email = "suporte@varmet.com.br";
    m.MDFe().infRespTec.fone = "1133334444";
    motor.Manifestos().GerarMDFe();
    const std::string hash = motor.SSL().CalcHash("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO" + m.NumID(),
                                                  TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64);
    EXPECT_THAT(m.XMLOriginal(), HasSubstr("<idCSRT>001</idCSRT><hashCSRT>" + hash + "</hashCSRT>"));
    EXPECT_THAT(m.XMLOriginal(), testing::Not(HasSubstr("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO")));
}

TEST(TManifestos, AssinaturaConfereOCNPJDoEmitenteComOCertificado) {
    Ambiente a;
    auto& m = a.manifestos().Add();
    PreencherRodoviario(m.MDFe());
    m.MDFe().emit.CNPJCPF = "11444777000161";
    EXPECT_EQ(Erro([&] { m.Assinar(); }), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    EXPECT_EQ(m.XMLAssinadoAtual(), "");

    // A pre-signing handler takes the check over.
    bool chamado = false;
    a.motor.SetOnAntesDeAssinar([&](std::string&, const std::string& doc, const std::string& inf, const std::string&,
                                    const std::string&, const std::string&) {
        chamado = doc == "MDFe" && inf == "infMDFe";
    });
    m.Assinar();
    EXPECT_TRUE(chamado);
    EXPECT_TRUE(ContemAssinatura(m.XMLAssinadoAtual()));
}

TEST(TManifestos, ContemAssinaturaProcuraONomeEmQualquerCaixa) {
    const std::pair<const char*, bool> casos[] = {
        {"<MDFe><Signature xmlns=\"x\"/></MDFe>", true},
        {"<MDFe><SIGNATURE/></MDFe>", true},
        {"<<signature", true},
        {"<MDFe><SignatureValue>1</SignatureValue></MDFe>", true}, // a name that starts so
        {"<MDFe><ds:Signature/></MDFe>", false},                  // a prefix comes between
        {"<MDFe>signature</MDFe>", false},
        {"<MDFe></MDFe><signatur", false},                         // cut at the end
        {"<signatur", false},
        {"", false},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(ContemAssinatura(texto), esperado) << texto;
    }
}

TEST(TManifestos, ValidacaoNoSchemaComESemAMensagemDoValidador) {
    Ambiente a;
    auto& m = a.manifestos().Add();
    m.MDFe().Ide.nMDF = 123;
    m.MDFe().infMDFe.versao = 3.00;
    m.Alertas = "[ <ide>cUF ] alerta - exemplo";

    struct Caso {
        std::string xml;
        const char* cabecalho;
        const char* trechoDoValidador;
    };
    std::string semTpRod = Exemplo();
    semTpRod.erase(semTpRod.find("<tpRod>01</tpRod>"), 17);
    const Caso casos[] = {
        // The signature is mandatory in the document schema.
        {Exemplo(), "Falha na validação dos dados do Manifesto: 123", "Signature"},
        {semTpRod, "Falha na validação do Modal do Manifesto: 123", "tpCar"},
    };
    for (const auto& c : casos) {
        for (const bool exibir : {true, false}) {
            a.motor.Configuracoes().Geral().ExibirErroSchema = exibir;
            m.SetXMLOriginal(c.xml);
            const std::string curta = std::string(c.cabecalho) + "\r\n" + m.Alertas;
            const std::string erro = Erro([&] { m.Validar(); });
            EXPECT_EQ(m.ErroValidacao, curta);
            EXPECT_THAT(m.ErroValidacaoCompleto, StartsWith(curta + "\r\n"));
            EXPECT_THAT(m.ErroValidacaoCompleto, HasSubstr(c.trechoDoValidador));
            EXPECT_EQ(erro, exibir ? m.ErroValidacaoCompleto : curta);
        }
    }
}

TEST(TManifestos, RegrasDeNegocio) {
    Ambiente a;
    auto& item = a.manifestos().Add();
    struct Caso {
        const char* nome;
        std::function<void(TMDFe&)> alterar;
        bool refazerChave;
        const char* mensagem; // nullptr: every rule holds
    };
    const Caso casos[] = {
        {"válido", [](TMDFe&) {}, true, nullptr},
        {"código numérico proibido", [](TMDFe& m) { m.Ide.cMDF = 11111111; }, true,
         "897-Rejeição: Código numérico em formato inválido "},
        {"código igual ao número", [](TMDFe& m) { m.Ide.cMDF = 123; }, true,
         "897-Rejeição: Código numérico em formato inválido "},
        {"ambiente", [](TMDFe& m) { m.Ide.tpAmb = TpcnTipoAmbiente::taProducao; }, true,
         "252-Rejeição: Tipo do ambiente do MDF-e difere do ambiente do Web Service"},
        {"município do emitente", [](TMDFe& m) { m.emit.enderEmit.cMun = 3106200; }, true,
         "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
        {"UF do emitente", [](TMDFe& m) { m.emit.enderEmit.UF = "MG"; }, true,
         "247-Rejeição: Sigla da UF do Emitente difere da UF do Web Service"},
        {"chave de outro número", [](TMDFe& m) { m.Ide.nMDF = 124; }, false,
         "227-Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes"},
        {"chave de outro mês", [](TMDFe& m) { m.Ide.dhEmi = m.Ide.dhEmi.addMonths(-1); }, false,
         "227-Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes"},
        {"ano 2011 na chave", [](TMDFe& m) { m.Ide.dhEmi = DateTime::fromParts(2011, 5, 2); }, true,
         "666-Rejeição: Ano da chave de acesso é inferior a 2012"},
        {"tpTransp em carga própria",
         [](TMDFe& m) { m.Ide.tpTransp = TTransportadorMDFe::ttETC; }, true,
         "458-Rejeição: Tipo de transportador (tpTransp) não deve ser preenchido"},
        {"tpTransp com veículo do próprio emitente",
         [](TMDFe& m) {
             m.Ide.tpTransp = TTransportadorMDFe::ttTAC;
             m.rodo.veicTracao.prop.CNPJCPF = m.emit.CNPJCPF;
         },
         true, "458-Rejeição: Tipo de transportador (tpTransp) não deve ser preenchido"},
        {"tpTransp com veículo de terceiro",
         [](TMDFe& m) {
             m.Ide.tpTransp = TTransportadorMDFe::ttTAC;
             m.rodo.veicTracao.prop.CNPJCPF = "11144477735";
         },
         true, nullptr},
    };
    for (const auto& c : casos) {
        auto& m = item.MDFe();
        m = TMDFe();
        m.Ide.modelo = "58";
        m.infMDFe.versao = 3.00;
        m.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        PreencherRodoviario(m);
        m.infMDFe.Id = "MDFe" + Chave(m);
        c.alterar(m);
        if (c.refazerChave) {
            m.infMDFe.Id = "MDFe" + Chave(m);
        }
        const bool ok = item.ValidarRegrasdeNegocios();
        EXPECT_EQ(ok, c.mensagem == nullptr) << c.nome;
        EXPECT_EQ(item.ErroRegrasdeNegocios,
                  c.mensagem ? "Erro(s) nas Regras de negócios do Manifesto: " + std::to_string(m.Ide.nMDF) +
                                   "\r\n" + c.mensagem + "\r\n"
                             : "")
            << c.nome;
    }

    // The collection gathers the failures of every failing item (the last case above passed).
    auto& outro = a.manifestos().Add();
    PreencherRodoviario(outro.MDFe());
    outro.MDFe().infMDFe.Id = "MDFe" + Chave(outro.MDFe());
    outro.MDFe().Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    std::string erros;
    EXPECT_FALSE(a.manifestos().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, outro.ErroRegrasdeNegocios + "\r\n");
}

TEST(TManifestos, NomesDeArquivo) {
    Ambiente a;
    auto& m = a.manifestos().Add();
    EXPECT_EQ(Erro([&] { m.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");
    PreencherRodoviario(m.MDFe());
    m.MDFe().infMDFe.Id = "MDFe" + Chave(m.MDFe());
    const std::string chave = m.NumID();
    EXPECT_EQ(m.CalcularNomeArquivoCompleto("", "/outra/pasta"), "/outra/pasta/" + chave + "-mdfe.xml");
    EXPECT_EQ(m.CalcularNomeArquivoCompleto("/fixo/nome.xml", "/outra/pasta"), "/fixo/nome.xml");
    EXPECT_EQ(m.CalcularNomeArquivoCompleto("nome.xml"),
              (a.arquivos / "11222333000181" / "MDFe" / "202312" / "MDFe" / "nome.xml").string());
    a.motor.Configuracoes().Arquivos().EmissaoPathMDFe = false;
    EXPECT_EQ(m.CalcularNomeArquivoCompleto("nome.xml"),
              (a.arquivos / "11222333000181" / "MDFe" / DateTime::now().format("yyyymm") / "MDFe" / "nome.xml")
                  .string());
}

TEST(TManifestos, ImpressaoDelegaAoComponenteDAMDFE) {
    // The components outlive the engine, which clears their back-reference when it goes.
    TDAMDFeClass base;
    DamdfeTeste damdfe;
    TMotorMDFe motor;
    auto& m = motor.Manifestos().Add();
    const std::pair<const char*, std::function<void()>> operacoes[] = {
        {"ImprimirDAMDFe", [&] { m.Imprimir(); }},
        {"ImprimirDAMDFePDF", [&] { m.ImprimirPDF(); }},
        {"ImprimirDAMDFe", [&] { motor.Manifestos().Imprimir(); }},
        {"ImprimirDAMDFePDF", [&] { motor.Manifestos().ImprimirPDF(); }},
    };
    for (const auto& [nome, operacao] : operacoes) {
        motor.SetDAMDFE(nullptr);
        EXPECT_EQ(Erro(operacao), "Componente DAMDFE não associado.");
        motor.SetDAMDFE(&base);
        EXPECT_EQ(Erro(operacao), nome);
    }
    EXPECT_EQ(Erro([&] { motor.ImprimirEvento(); }), "ImprimirEVENTO");
    EXPECT_EQ(Erro([&] { motor.ImprimirEventoPDF(); }), "ImprimirEVENTOPDF");
    motor.SetDAMDFE(&damdfe);
    m.Imprimir();
    motor.Manifestos().Imprimir();
    EXPECT_EQ(damdfe.impressos, (std::vector<const TMDFe*>{&m.MDFe(), nullptr}));
    {
        DamdfeTeste passageiro;
        motor.SetDAMDFE(&passageiro);
    }
    EXPECT_EQ(motor.DAMDFE(), nullptr);
}

// An engine of another model.
class MotorOutroModelo : public TMotorDFe {
public:
    MotorOutroModelo() : TMotorDFe([](TMotorDFe* d) { return std::make_unique<TConfiguracoesMDFe>(d); }) {}
};

TEST(TManifestos, ComponenteDAMDFEServeUmMotorMDFe) {
    TDAMDFeClass damdfe;
    TMotorMDFe a, b;
    damdfe.SetMotorMDFe(&a);
    EXPECT_EQ(a.DAMDFE(), &damdfe);
    // Taken by another engine, the first one lets it go.
    b.SetDAMDFE(&damdfe);
    EXPECT_EQ(a.DAMDFE(), nullptr);
    EXPECT_EQ(damdfe.MotorMDFe(), &b);
    MotorOutroModelo outro;
    EXPECT_EQ(Erro([&] { damdfe.SetMotorMDFe(&outro); }), "DAMDFe deve ser do tipo TMotorMDFe");
    EXPECT_EQ(b.DAMDFE(), &damdfe);
    damdfe.SetMotorMDFe(nullptr);
    EXPECT_EQ(b.DAMDFE(), nullptr);
    EXPECT_EQ(damdfe.MotorMDFe(), nullptr);
}

TEST(TManifestos, EnviarEmailComXmlEPdf) {
    varmet::testing::ServidorSmtpTeste servidor({});
    TMotorMailSMTP mail;
    mail.Host = "127.0.0.1";
    mail.Port = std::to_string(servidor.porta());
    mail.From = "emitente@empresa.com.br";
    DamdfeTeste damdfe;
    Ambiente a;
    damdfe.SetPathPDF((a.programa.path() / "PDF").string());

    auto& m = a.manifestos().Add();
    PreencherRodoviario(m.MDFe());
    m.MDFe().infMDFe.Id = "MDFe" + Chave(m.MDFe());
    m.SetXMLOriginal(Exemplo());
    const std::string chave = m.NumID();

    EXPECT_EQ(Erro([&] { m.EnviarEmail("destino@cliente.com.br", "Assunto"); }),
              "Componente MotorMail não associado");
    a.motor.SetMAIL(&mail);
    a.motor.SetDAMDFE(&damdfe);
    std::vector<TStatusMotorMDFe> estados;
    a.motor.OnStatusChange = [&](TMotorDFe&) { estados.push_back(a.motor.Status()); };
    m.EnviarEmail("destino@cliente.com.br", "Manifesto Eletrônico de Documentos Fiscais: EMPRESA TESTE LTDA",
                  {"Prezados,", "", "Número:000000123"}, true, {"copia@cliente.com.br"});

    const auto r = servidor.mensagem(1);
    ASSERT_TRUE(r.existe);
    EXPECT_EQ(r.envelope, (std::vector<std::string>{"emitente@empresa.com.br", "destino@cliente.com.br",
                                                    "copia@cliente.com.br"}));
    EXPECT_EQ(r.assunto, "Manifesto Eletrônico de Documentos Fiscais: EMPRESA TESTE LTDA");
    EXPECT_EQ(r.texto, "Prezados,\n\nNúmero:000000123");
    EXPECT_EQ(r.anexo(chave + "-mdfe.xml"), m.XMLOriginal());
    EXPECT_EQ(r.anexo(chave + "-mdfe.pdf"), "%PDF-1.4 teste");
    EXPECT_EQ(damdfe.pdfs, (std::vector<const TMDFe*>{&m.MDFe()}));
    EXPECT_EQ(estados, (std::vector<TStatusMotorMDFe>{TStatusMotorMDFe::stMDFeEmail, TStatusMotorMDFe::stMDFeIdle}));

    // Without the PDF only the XML goes.
    m.EnviarEmail("destino@cliente.com.br", "Sem PDF", {}, false);
    const auto semPdf = servidor.mensagem(2);
    EXPECT_EQ(semPdf.anexo(chave + "-mdfe.xml"), m.XMLOriginal());
    EXPECT_FALSE(fs::exists(semPdf.pasta / ("anexo-" + chave + "-mdfe.pdf")));
}

TEST(TManifestos, VerificarAssinatura) {
    Ambiente a;
    std::string erros;
    EXPECT_FALSE(a.manifestos().VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhum MDFe carregado");

    auto& m = a.manifestos().Add();
    PreencherRodoviario(m.MDFe());
    m.Assinar();
    EXPECT_TRUE(a.manifestos().VerificarAssinatura(erros)) << erros;

    const std::string assinado = m.XMLOriginal();
    std::string adulterado = assinado;
    adulterado.replace(adulterado.find("JOAO DA SILVA"), 13, "JOSE DA SILVA");
    m.SetXMLOriginal(adulterado);
    EXPECT_FALSE(a.manifestos().VerificarAssinatura(erros));
    EXPECT_THAT(m.ErroValidacao, StartsWith("Falha na validação da assinatura do Manifesto: 123\r\n"));
    EXPECT_EQ(erros, m.ErroValidacao + "\r\n");

    // The signed infMDFe moved after an altered one with another Id: the signature still holds
    // over the copy, but not over the infMDFe that is read.
    std::string embrulhado = adulterado;
    const auto ini = assinado.find("<infMDFe ");
    embrulhado.insert(embrulhado.find("<Signature "),
                      assinado.substr(ini, assinado.find("</infMDFe>") + 10 - ini));
    embrulhado.replace(embrulhado.find(m.NumID()), 44, std::string(43, '1') + "9");
    m.SetXMLOriginal(embrulhado);
    EXPECT_FALSE(m.VerificarAssinatura());
    EXPECT_EQ(m.ErroValidacao, "Falha na validação da assinatura do Manifesto: 123\r\n"
                               "A assinatura não se refere ao elemento infMDFe do documento");

    m.SetXMLOriginal("<outro/>");
    EXPECT_FALSE(m.VerificarAssinatura());
    EXPECT_EQ(m.ErroValidacao, "Falha na validação da assinatura do Manifesto: 123\r\nMDFe não encontrada no XML");
}

TEST(TManifestos, CarregaDocumentosEmSequenciaEComProtocolo) {
    Ambiente a;
    auto& colecao = a.manifestos();
    std::string segundo = Exemplo();
    segundo.replace(segundo.find("<nMDF>123</nMDF>"), 16, "<nMDF>124</nMDF>");
    EXPECT_TRUE(colecao.LoadFromString(std::string(kDeclaracaoUtf8) + Exemplo() + "\n" + segundo));
    ASSERT_EQ(colecao.Count(), 2u);
    EXPECT_EQ(colecao.Items(0).MDFe().Ide.nMDF, 123);
    EXPECT_EQ(colecao.Items(1).MDFe().Ide.nMDF, 124);
    EXPECT_EQ(colecao.Items(1).XMLOriginal(), kDeclaracaoUtf8 + segundo);
    EXPECT_EQ(colecao.Items(0).XMLAssinadoAtual(), "");

    // An authorised manifest: the protocol comes from the wrapped protMDFe.
    const std::string chave = "35240311222333000181580010000001231100000010";
    const std::string assinado = SemDeclaracao(a.motor.SSL().Assinar(Exemplo(), "MDFe", "infMDFe"));
    const std::string proc =
        std::string(kDeclaracaoUtf8) + "<mdfeProc versao=\"3.00\" xmlns=\"" + kNameSpaceMDFe + "\">" + assinado +
        "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>RS20240315</verAplic><chMDFe>" + chave +
        "</chMDFe><dhRecbto>2024-03-15T10:25:00-03:00</dhRecbto><nProt>935240000000001</nProt>"
        "<digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e"
        "</xMotivo></infProt></protMDFe></mdfeProc>";
    TempProgramFolder pasta;
    const auto arquivo = pasta.path() / (chave + "-procMDFe.xml");
    std::ofstream(arquivo, std::ios::binary) << proc;
    colecao.Clear();
    EXPECT_TRUE(colecao.LoadFromFile(arquivo.string()));
    ASSERT_EQ(colecao.Count(), 1u);
    auto& m = colecao.Items(0);
    EXPECT_EQ(m.NomeArq, arquivo.string());
    EXPECT_EQ(m.cStat(), 100);
    EXPECT_EQ(m.Msg(), "Autorizado o uso do MDF-e");
    EXPECT_TRUE(m.Confirmado());
    EXPECT_TRUE(m.Processado());
    EXPECT_FALSE(m.Cancelado());
    EXPECT_EQ(m.MDFe().procMDFe.nProt, "935240000000001");
    EXPECT_EQ(m.NumID(), chave);
    EXPECT_EQ(m.XMLAssinadoAtual(), proc);
    EXPECT_TRUE(m.VerificarAssinatura()) << m.ErroValidacao;
    EXPECT_NO_THROW(m.Validar()) << m.ErroValidacaoCompleto;

    // A new key after loading renames the file inside the same folder; the document, changed,
    // is no longer the one signed.
    m.MDFe().Ide.nMDF = 125;
    m.GerarXML();
    EXPECT_EQ(m.NomeArq, (pasta.path() / (m.NumID() + "-mdfe.xml")).string());
    EXPECT_NE(m.NumID(), chave);
    EXPECT_FALSE(m.VerificarAssinatura());

    std::istringstream stream("<nada>sem manifesto</nada>");
    EXPECT_TRUE(colecao.LoadFromStream(stream));
    EXPECT_EQ(colecao.Count(), 1u);
    colecao.Clear();
    EXPECT_FALSE(colecao.LoadFromString("<MDFe><infMDFe/>"));
    EXPECT_EQ(colecao.Count(), 0u);
}

// Documents of other issuers: elements are recognised by name, whatever namespace declarations
// or prefixes they carry.
TEST(TManifestos, ElementosReconhecidosPeloNomeComDeclaracaoOuPrefixo) {
    Ambiente a;
    auto& colecao = a.manifestos();
    const std::string assinado = SemDeclaracao(a.motor.SSL().Assinar(Exemplo(), "MDFe", "infMDFe"));
    const std::string ns = kNameSpaceMDFe;
    auto trocar = [](std::string s, const std::string& de, const std::string& para) {
        for (auto p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size())) {
            s.replace(p, de.size(), para);
        }
        return s;
    };

    // The modal declaring the namespace it inherits: the same canonical form, so the signature
    // still holds.
    const std::string comDeclaracao = trocar(assinado, "<rodo>", "<rodo xmlns=\"" + ns + "\">");
    EXPECT_EQ(a.motor.IdentificaSchemaModal(comDeclaracao), TSchemaMDFe::schmdfeModalRodoviario);
    colecao.Clear();
    ASSERT_TRUE(colecao.LoadFromString(comDeclaracao));
    EXPECT_NO_THROW(colecao.Items(0).Validar()) << colecao.Items(0).ErroValidacaoCompleto;
    EXPECT_TRUE(colecao.Items(0).VerificarAssinatura()) << colecao.Items(0).ErroValidacao;
    EXPECT_EQ(colecao.Items(0).MDFe().rodo.veicTracao.placa, "ABC1234");

    // The modal with a prefix of its own.
    const std::string comPrefixo = trocar(trocar(assinado, "<rodo>", "<m:rodo xmlns:m=\"" + ns + "\">"),
                                          "</rodo>", "</m:rodo>");
    EXPECT_EQ(a.motor.IdentificaSchemaModal(comPrefixo), TSchemaMDFe::schmdfeModalRodoviario);
    colecao.Clear();
    ASSERT_TRUE(colecao.LoadFromString(comPrefixo));
    EXPECT_NO_THROW(colecao.Items(0).Validar()) << colecao.Items(0).ErroValidacaoCompleto;
    EXPECT_EQ(colecao.Items(0).MDFe().rodo.veicTracao.placa, "ABC1234");

    // Every element of the manifest prefixed, inside a prefixed wrapper with other attributes.
    const auto assinatura = assinado.find("<Signature");
    std::string prefixado = trocar(trocar(assinado.substr(0, assinatura), "</", "</m:"), "<", "<m:");
    prefixado = trocar(trocar(prefixado, "<m:/m:", "</m:"), "<m:![CDATA[", "<![CDATA[");
    prefixado = trocar(prefixado, "<m:MDFe xmlns=", "<m:MDFe xmlns:m=");
    prefixado += trocar(assinado.substr(assinatura), "</MDFe>", "</m:MDFe>");
    const std::string proc = "<m:mdfeProc xmlns:m=\"" + ns + "\" versao=\"3.00\" ipTransmissor=\"10.0.0.1\">" +
                             prefixado +
                             "<m:protMDFe versao=\"3.00\"><m:infProt><m:tpAmb>2</m:tpAmb><m:verAplic>RS"
                             "</m:verAplic><m:chMDFe>35240311222333000181580010000001231100000010</m:chMDFe>"
                             "<m:dhRecbto>2024-03-15T10:25:00-03:00</m:dhRecbto><m:nProt>935240000000001"
                             "</m:nProt><m:cStat>100</m:cStat><m:xMotivo>Autorizado o uso do MDF-e"
                             "</m:xMotivo></m:infProt></m:protMDFe></m:mdfeProc>";
    EXPECT_EQ(varmet::testing::ErrosDeSchema(proc, varmet::testing::SchemaOficial("procMDFe_v3.00.xsd")), "");
    colecao.Clear();
    ASSERT_TRUE(colecao.LoadFromString(proc));
    ASSERT_EQ(colecao.Count(), 1u);
    auto& m = colecao.Items(0);
    EXPECT_EQ(m.MDFe().Ide.nMDF, 123);
    EXPECT_EQ(m.MDFe().rodo.veicTracao.placa, "ABC1234");
    EXPECT_EQ(m.MDFe().procMDFe.nProt, "935240000000001");
    EXPECT_EQ(m.MDFe().procMDFe.ipTransmissor, "10.0.0.1");
    EXPECT_FALSE(m.MDFe().signature.DigestValue.empty());
    EXPECT_THAT(m.MDFe().infMDFeSupl.qrCodMDFe, StartsWith("https://"));
    EXPECT_NO_THROW(m.Validar()) << m.ErroValidacaoCompleto;

    // A modal the layout does not know is named, not looked up as a schema file.
    const std::string dutoviario = trocar(trocar(assinado, "<rodo>", "<duto>"), "</rodo>", "</duto>");
    colecao.Clear();
    colecao.LoadFromString(dutoviario);
    EXPECT_THAT(Erro([&] { colecao.Items(0).Validar(); }),
                HasSubstr("Falha na validação do Modal do Manifesto: 123\r\n"));
    EXPECT_THAT(colecao.Items(0).ErroValidacaoCompleto, HasSubstr("Modal não reconhecido: duto"));
}
