/*
 * Tests certificates held on a PKCS#11 test token whose module TDFeSSL loads: listing them,
 * signing an MDF-e sample, TLS client authentication with the token's key, how often the PIN is
 * asked, the messages for refused, cancelled or blocked PINs, a missing token or module, and the
 * command line doing the same. Fachada wires one TDFeSSL to a token and counts its PedirPin calls.
 * XmlSec1Aceita checks each signature with the external xmlsec1 tool against the test CA. Exemplo
 * supplies the unsigned document that every signing test uses.
 */
#include "ServidoresTeste.h"
#include "TokenTeste.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/DFeSSL.h"
#include "engine/ssl/TokenPkcs11.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <optional>

using namespace varmet::engine;
using varmet::testing::Certificados;
using varmet::testing::MensagemDe;
using varmet::testing::ReadFile;
using varmet::testing::ServidorHttpsTeste;
using varmet::testing::TokenTeste;

namespace {

// Runs f and returns the text of the EMotorDFeException it raises, so each failure can be compared
// with a whole expected message.
std::string Erro(const std::function<void()>& f) { return MensagemDe<EMotorDFeException>(f); }

// A facade on the platform's back-ends reaching the test token; PINs come from respostas, one per
// request (counted).
struct Fachada {
    TDFeSSL ssl;
    // Number of times PedirPin was called; tests compare it to show when a PIN was or was not
    // requested.
    int pedidos = 0;
    // Answer for the next PIN request; nullopt stands for the operator cancelling, and tests
    // reassign it between calls.
    std::optional<std::string> resposta;

    Fachada(const TokenTeste& token, std::optional<std::string> pin) : resposta(std::move(pin)) {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        ssl.ArquivoCA = Certificados().ca.string();
        ssl.SetModuloPkcs11(token.Modulo());
        // The callback reads resposta each time it runs, so a later assignment changes the next
        // answer without rebuilding the facade; it also checks that the label asked for is this
        // token's own.
        ssl.PedirPin = [this, rotulo = token.rotulo](const std::string& t) {
            EXPECT_EQ(t, rotulo);
            ++pedidos;
            return resposta;
        };
    }
    // URI of the first certificate the module lists, or an empty string when the token holds none;
    // tests pass it to SetNumeroSerie as the certificate identity.
    std::string Uri() {
        const auto lista = ssl.Pkcs11()->Listar();
        return lista.empty() ? std::string() : lista.front().UriPkcs11;
    }
};

// Writes xml to a temporary file and runs xmlsec1 on it, trusting only the test CA and resolving
// the signed reference through the Id attribute of infMDFe; true only on exit status 0.
bool XmlSec1Aceita(const std::string& xml) {
    varmet::testing::TempDir tmp;
    const auto arquivo = tmp.write("assinado.xml", xml);
    return varmet::testing::Executar("xmlsec1 --verify --trusted-pem " + varmet::testing::Aspas(Certificados().ca) +
                                     " --id-attr:Id infMDFe " + varmet::testing::Aspas(arquivo))
               .status == 0;
}

std::string Exemplo() {
    return ReadFile(std::string(VARMET_TEST_SOURCE_DIR) + "/tests/engine/dados/mdfe-exemplo.xml");
}

} // namespace

// The repository folder is empty, so the single certificate listed must come from the token; this
// shows store reading also asks the module.
TEST(TokenPkcs11, ListaOCertificadoDoTokenAoLadoDoRepositorio) {
    TokenTeste token;
    Fachada f(token, token.pin);
    f.ssl.PastaRepositorio = varmet::testing::TempDir().path().string(); // an empty store
    f.ssl.LerCertificadosStore();
    ASSERT_EQ(f.ssl.ListaCertificados().size(), 1u);
    const TDadosCertificado& d = f.ssl.ListaCertificados().front();
    EXPECT_EQ(d.CNPJ, Certificados().cnpjEmpresa);
    EXPECT_EQ(d.RazaoSocial(), "EMPRESA TESTE LTDA");
    EXPECT_EQ(d.NumeroSerie, Certificados().serieEmpresa);
    EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(d.Token, token.rotulo);
    EXPECT_TRUE(d.UriPkcs11.starts_with("pkcs11:")) << d.UriPkcs11;
    // The token label appears percent-encoded, its blank as %20, and the object id as the encoded
    // byte 01.
    EXPECT_NE(d.UriPkcs11.find("token=TOKEN%20VARMET"), std::string::npos) << d.UriPkcs11;
    EXPECT_NE(d.UriPkcs11.find("id=%01"), std::string::npos) << d.UriPkcs11;
    // For a token certificate the identification is the URI itself rather than the serial number.
    EXPECT_EQ(IdentificacaoCertificado(d), d.UriPkcs11);
    EXPECT_FALSE(d.DataVenc.isNull());
    EXPECT_EQ(f.pedidos, 0); // listing needs no PIN
}

// The key never leaves the token: signing and the TLS handshake call into the module. The PIN
// is asked once; the token stays logged in across unloads and a reconfigured back-end.
TEST(TokenPkcs11, AssinaEAutenticaTlsComAChaveDoTokenPedindoOPinUmaVez) {
    TokenTeste token;
    ServidorHttpsTeste servidor;
    Fachada f(token, token.pin);
    const std::string uri = f.Uri();
    // The padding is trimmed: the stored value equals the bare uri.
    f.ssl.SetNumeroSerie("  " + uri + " ");
    EXPECT_EQ(f.ssl.NumeroSerie(), uri); // a URI is kept as written (no upper case, no blanks removed)

    // Signing is the first use of the key, so the one PIN request of this test happens here.
    const std::string assinado = f.ssl.Assinar(Exemplo(), "MDFe", "infMDFe");
    EXPECT_TRUE(XmlSec1Aceita(assinado));
    EXPECT_TRUE(f.ssl.Certificado().ChaveNoToken());
    EXPECT_EQ(f.ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(f.ssl.CertCNPJ(), Certificados().cnpjEmpresa);

    f.ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom); // what each engine set-up does: unloads
    std::string corpo = "<env/>";
    // The server echoes the client certificate's name and CNPJ, so finding them shows TLS used the
    // token certificate after the back-end was set up again.
    const std::string resposta = f.ssl.Enviar(corpo, servidor.url("/ok"), "acao");
    EXPECT_NE(resposta.find("<cliente>EMPRESA TESTE LTDA:11222333000181</cliente>"), std::string::npos)
        << resposta;
    f.ssl.SSLType = TSSLType::LT_TLSv1_3; // RSA-PSS in the handshake
    EXPECT_NE(f.ssl.Enviar(corpo, servidor.url("/ok"), "acao").find("<cliente>EMPRESA TESTE LTDA"),
              std::string::npos);
    // A single request across signing, the reload and two handshakes: the login outlived all of
    // them.
    EXPECT_EQ(f.pedidos, 1);
}

// PedirPin answers nullopt, so only the configured password can supply the PIN; pedidos at 0 shows
// the callback was never reached.
TEST(TokenPkcs11, PinDasConfiguracoesDispensaAPergunta) {
    TokenTeste token;
    Fachada f(token, std::nullopt);
    f.ssl.SetNumeroSerie(f.Uri());
    f.ssl.SetSenha(token.pin);
    EXPECT_TRUE(XmlSec1Aceita(f.ssl.Assinar(Exemplo(), "MDFe", "infMDFe")));
    EXPECT_EQ(f.pedidos, 0);
}

TEST(TokenPkcs11, PinErradoRecusadoOuAusenteTokenAusenteEModuloInexistente) {
    {
        TokenTeste token;
        // The callback first answers a PIN the token refuses.
        Fachada f(token, "0000");
        f.ssl.SetNumeroSerie(f.Uri());
        // SoftHSM2 raises its "count low" flag after a refused PIN, as a card does.
        EXPECT_EQ(Erro([&] { f.ssl.CarregarCertificado(); }),
                  "PIN incorreto para o token \"TOKEN VARMET\". Restam poucas tentativas antes do bloqueio do token.");
        // A failed login leaves no certificate loaded, so each later CarregarCertificado asks for
        // the PIN again.
        EXPECT_FALSE(f.ssl.CertificadoLido());
        f.resposta = std::nullopt; // the operator cancels the next request
        EXPECT_EQ(Erro([&] { f.ssl.CarregarCertificado(); }),
                  "O PIN do token \"TOKEN VARMET\" não foi informado: o certificado não foi usado.");
        f.resposta = token.pin; // and then types it right
        f.ssl.CarregarCertificado();
        EXPECT_TRUE(f.ssl.CertificadoLido());
        // Three requests in all: refused, cancelled, accepted.
        EXPECT_EQ(f.pedidos, 3);
    }
    // The URI comes from a populated token in its own scope, so the empty token below can be asked
    // for a certificate it does not hold.
    std::string uri;
    {
        TokenTeste token;
        uri = Fachada(token, token.pin).Uri();
    }
    {
        TokenTeste vazio(TokenTeste::Conteudo::Vazio); // the reader is there, the token is not
        Fachada f(vazio, vazio.pin);
        EXPECT_TRUE(f.ssl.Pkcs11()->Listar().empty());
        f.ssl.SetNumeroSerie(uri);
        EXPECT_EQ(Erro([&] { f.ssl.CarregarCertificado(); }),
                  "O token \"TOKEN VARMET\" do certificado não foi encontrado. Verifique se o token ou "
                  "cartão está conectado ao computador.");
        // Same facade, module path swapped: both loading a certificate and reading the store
        // report the unloadable module, the latter checked only by its prefix.
        f.ssl.SetModuloPkcs11("/nao/existe/modulo.so");
        EXPECT_EQ(Erro([&] { f.ssl.CarregarCertificado(); }),
                  "Não foi possível carregar o módulo PKCS#11 \"/nao/existe/modulo.so\". Confira o caminho "
                  "do módulo do token nas configurações do certificado.");
        EXPECT_EQ(Erro([&] { f.ssl.LerCertificadosStore(); }).rfind("Não foi possível carregar o módulo", 0), 0u);
        // None of these failures got far enough to ask for a PIN.
        EXPECT_EQ(f.pedidos, 0);
    }
}

// SoftHSM2 never locks a PIN; what a smart card reports is turned into these messages.
TEST(TokenPkcs11, MensagensDoEstadoDoPin) {
    // Flags left out of the designated initializers stay false; with bloqueado set the message
    // speaks only of the block, even though incorreto is also set, and with every flag false the
    // generic message is used.
    const struct {
        EstadoPin estado;
        const char* mensagem;
    } casos[] = {
        {{.incorreto = true}, "PIN incorreto para o token \"T\"."},
        {{.incorreto = true, .ultimaTentativa = true},
         "PIN incorreto para o token \"T\". Resta apenas 1 tentativa antes do bloqueio do token."},
        {{.incorreto = true, .poucasTentativas = true},
         "PIN incorreto para o token \"T\". Restam poucas tentativas antes do bloqueio do token."},
        {{.incorreto = true, .bloqueado = true},
         "O PIN do token \"T\" está bloqueado. Desbloqueie-o com o PUK na ferramenta do fabricante do "
         "token antes de usar o certificado."},
        {{}, "Não foi possível entrar no token \"T\" com o PIN informado."},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(MensagemFalhaLogin("T", c.estado), c.mensagem);
    }
    // Leading blanks and the letter case of the scheme are ignored; a hexadecimal serial number is
    // not taken for a URI.
    EXPECT_TRUE(EhUriPkcs11(" PKCS11:token=x"));
    EXPECT_FALSE(EhUriPkcs11("008A1B2C"));
}

// The command line lists the token's certificates and signs with one, the PIN read from a file
// or from the standard input.
TEST(TokenPkcs11, LinhaDeComandoListaEAssinaComOToken) {
    using varmet::testing::Aspas;
    using varmet::testing::Executar;
    TokenTeste token;
    varmet::testing::TempDir tmp;
    const std::string cli = std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet-cli ";
    const std::string modulo = " --pkcs11 " + Aspas(token.Modulo());

    // Standard input comes from /dev/null, so listing cannot wait on a PIN; each line holds name
    // and CNPJ separated by tabs.
    const auto lista = Executar(cli + "certificado listar" + modulo + " </dev/null");
    ASSERT_EQ(lista.status, 0) << lista.saida;
    EXPECT_NE(lista.saida.find("EMPRESA TESTE LTDA\t11222333000181\t"), std::string::npos) << lista.saida;
    const auto inicio = lista.saida.find("pkcs11:");
    ASSERT_NE(inicio, std::string::npos) << lista.saida;
    // The URI runs from pkcs11: to the end of its line; with no newline after it, npos makes
    // substr take the rest of the output.
    const std::string uri = lista.saida.substr(inicio, lista.saida.find('\n', inicio) - inicio);

    const auto documento = tmp.write("mdfe.xml", Exemplo());
    const auto pin = tmp.write("pin.txt", token.pin + "\n");
    // Single quotes keep the URI one shell argument whatever characters it holds.
    const std::string assinar = cli + "xml assinar " + Aspas(documento) + " --certificado '" + uri + "'" + modulo;
    // Standard error is merged into the captured output and standard input is closed off, so the
    // PIN can only come from the file; the whole output is then checked as the signed XML.
    const auto porArquivo = Executar(assinar + " --pin-arquivo " + Aspas(pin) + " --forcar 2>&1 </dev/null");
    ASSERT_EQ(porArquivo.status, 0) << porArquivo.saida;
    EXPECT_TRUE(XmlSec1Aceita(porArquivo.saida));
    // Without --pin-arquivo the same file is fed on standard input.
    const auto porEntrada = Executar(assinar + " --forcar 2>&1 <" + Aspas(pin));
    ASSERT_EQ(porEntrada.status, 0) << porEntrada.saida;
    EXPECT_TRUE(XmlSec1Aceita(porEntrada.saida));

    // A wrong PIN must end with a non-zero status and the refused-PIN message naming the token.
    const auto errado = Executar(assinar + " --forcar 2>&1 <" + Aspas(tmp.write("errado.txt", "9999\n")));
    EXPECT_NE(errado.status, 0);
    EXPECT_NE(errado.saida.find("PIN incorreto para o token \"TOKEN VARMET\"."), std::string::npos) << errado.saida;
}
