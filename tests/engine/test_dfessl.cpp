/*
 * Tests the TDFeSSL facade against real certificates and a local HTTPS test server: how its four
 * certificate sources displace one another, when the certificate is loaded and unloaded, the
 * errors of the base back-ends, XML signing, CNPJ checks, hashing and sending. It also tests the
 * SenhaEmbaralhada password holder. Each test builds its own TDFeSSL, mostly through ComEmpresa,
 * and any server or temporary folder lives only as long as that test. Failures are checked by the
 * exact text of the EMotorDFeException message, which Erro extracts.
 */
#include "ServidoresTeste.h"

#include "engine/EMotorDFeException.h"
#include "engine/SenhaEmbaralhada.h"
#include "engine/ssl/DFeSSL.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/MensagemDeErro.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <iterator>
#include <utility>

using namespace varmet::engine;
using varmet::testing::Certificados;
using varmet::testing::ReadFile;
using varmet::testing::ServidorHttpsTeste;
using varmet::testing::TempProgramFolder;

using varmet::testing::kSemErro;
using varmet::testing::MensagemDe;

namespace {

// The message of an engine exception; any other exception fails the test.
template <class F>
std::string Erro(F&& f) {
    // Runs f and returns the thrown engine message; when nothing throws it returns kSemErro, which
    // is why the CNPJ table below compares clean cases against that constant.
    return MensagemDe<EMotorDFeException>(std::forward<F>(f));
}

// A facade on the platform's back-ends with the company's PFX file.
void ComEmpresa(TDFeSSL& ssl) {
    // Back-ends are chosen before the PFX and password are given, so the certificate those later
    // setters name is loaded by the chosen crypto back-end.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
    // Making the file the source clears any serial number set earlier, as the first test traces.
    ssl.SetArquivoPFX(Certificados().empresaPfx.string());
    ssl.SetSenha(Certificados().senha);
    // ArquivoCA is a plain field, not a setter, so assigning it clears no other source.
    ssl.ArquivoCA = Certificados().ca.string();
}

} // namespace

// The certificate sources exclude one another: setting the serial clears the file, the file clears
// the serial and data, the URL clears the serial, and data clears the URL. A URL set over a file
// keeps the file, because the file is where the download is stored.
TEST(TDFeSSL, FontesDoCertificadoSeExcluem) {
    TDFeSSL ssl;
    // Normalisation drops the spaces and upper-cases the letters, so "ab cd" becomes "ABCD".
    ssl.SetNumeroSerie("ab cd");
    EXPECT_EQ(ssl.NumeroSerie(), "ABCD");
    ssl.SetArquivoPFX("a.pfx");
    EXPECT_EQ(ssl.NumeroSerie(), "");
    ssl.SetNumeroSerie("12");
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    ssl.SetURLPFX("https://x/pfx");
    EXPECT_EQ(ssl.NumeroSerie(), "");
    ssl.SetDadosPFX("bytes");
    EXPECT_EQ(ssl.URLPFX(), "");
    ssl.SetArquivoPFX("b.pfx");
    EXPECT_EQ(ssl.DadosPFX(), "");
    ssl.SetURLPFX("https://x/pfx");
    EXPECT_EQ(ssl.ArquivoPFX(), "b.pfx"); // a download keeps its file
    ssl.SetArquivoPFX("");
    EXPECT_EQ(ssl.URLPFX(), "https://x/pfx"); // clearing a source clears nothing else
}

// Walks one facade from loading by PFX file to loading by serial from a repository folder, then
// through selection, the missing-source errors and loading a public certificate alone.
TEST(TDFeSSL, CarregaPeloArquivoPelaSerieEDescarregaAoMudar) {
    TempProgramFolder pasta;
    TDFeSSL ssl;
    ComEmpresa(ssl);
    EXPECT_EQ(ssl.CertCNPJ(), Certificados().cnpjEmpresa);
    EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA TESTE LTDA");
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
    EXPECT_TRUE(ssl.CertificadoLido());
    ssl.SetSenha(Certificados().senha); // same password: stays loaded
    EXPECT_TRUE(ssl.CertificadoLido());

    // The repository lives in the temporary folder and holds only the SAN certificate, so
    // Listar().at(0) is that certificate.
    RepositorioCertificados repo(pasta.path() / "loja");
    repo.Importar(ReadFile(Certificados().sanPfx), Certificados().senha);
    const std::string serie = repo.Listar().at(0).NumeroSerie;
    ssl.PastaRepositorio = repo.Pasta().string();
    std::string comEspacos;
    // Splits the serial into pairs with a trailing space, so "0A1B" becomes "0A 1B ". This checks
    // that SetNumeroSerie strips spaces before matching.
    for (std::size_t i = 0; i < serie.size(); i += 2) {
        comEspacos += serie.substr(i, 2) + " ";
    }
    ssl.SetNumeroSerie(comEspacos);
    // The source change unloads the certificate, yet the Cert accessors already answer for the
    // newly named one.
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.CertNumeroSerie(), serie);
    EXPECT_EQ(ssl.CertCNPJ(), "45997418000153");

    // Fills ListaCertificados from PastaRepositorio; the single import gives exactly one entry.
    ssl.LerCertificadosStore();
    ASSERT_EQ(ssl.ListaCertificados().size(), 1u);
    std::size_t oferecidos = 0;
    ssl.Seletor = [&](const TListaCertificados& lista) {
        oferecidos = lista.size();
        return lista.front().NumeroSerie;
    };
    // Choosing needs no password: the key opens when first used, with the password given later.
    ssl.SetSenha("");
    EXPECT_EQ(ssl.SelecionarCertificado(), serie);
    EXPECT_EQ(oferecidos, 1u);
    EXPECT_FALSE(ssl.CertificadoLido());
    ssl.SetSenha(Certificados().senha);
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.CertCNPJ(), "45997418000153");
    ssl.Seletor = [](const TListaCertificados&) { return std::string(); };
    EXPECT_EQ(ssl.SelecionarCertificado(), "");

    // A well-formed serial that the repository doesn't hold is reported with the serial quoted.
    ssl.SetNumeroSerie("FFFF");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Certificado Série: \"FFFF\", não encontrado!");
    ssl.SetNumeroSerie("");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    // A missing file is reported with its path as given.
    ssl.SetArquivoPFX("/nao/existe.pfx");
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }), "Arquivo: /nao/existe.pfx não encontrado");

    // Takes the base64 DER of the company certificate so that only its public part is loaded.
    const std::string der64 = CertificadoX509::DePFX(ReadFile(Certificados().empresaPfx), Certificados().senha).Dados().DER64base;
    EXPECT_TRUE(ssl.CarregarCertificadoPublico(der64));
    EXPECT_EQ(ssl.DadosCertificado().CNPJ, Certificados().cnpjEmpresa);
    // Input that is not base64 returns false instead of throwing.
    EXPECT_FALSE(ssl.CarregarCertificadoPublico("!!"));
}

// A default facade has only the base back-ends, and each of them throws naming the unsupported
// operation and its class.
TEST(TDFeSSL, BackendsBaseFalhamComONomeDaOperacao) {
    TDFeSSL ssl;
    EXPECT_EQ(Erro([&] { ssl.SelecionarCertificado(); }),
              "\"SelecionarCertificado\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(Erro([&] { ssl.Assinar("<a/>", "a", ""); }), "TDFeSSLXmlSignClass.Assinar, não implementado");
    std::string erro;
    EXPECT_EQ(Erro([&] { ssl.Validar("<a/>", "x.xsd", erro); }), "\"Validar\" não suportado em: TDFeSSLXmlSignClass");
    std::string corpo = "<a/>";
    ssl.UseCertificateHTTP = false;
    EXPECT_EQ(Erro([&] { ssl.Enviar(corpo, "https://127.0.0.1/", ""); }),
              "\"Execute\" não suportado em: TDFeSSLHttpClass");
    // xsXmlSec is refused with a message that names it, and the signer stays at xsNone, as the
    // next line checks.
    EXPECT_NE(Erro([&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec); }).find("xsXmlSec"), std::string::npos);
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);

    // The signer needs the OpenSSL crypto back-end.
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    // Choosing the libxml2 signer succeeds, but signing then fails because the crypto back-end is
    // still the base one.
    EXPECT_EQ(Erro([&] { ssl.Assinar("<a/>", "a", ""); }), "Erro de configuração. SSLCryptClass não é TDFeOpenSSL");
}

// Signing keeps the XML declaration at the start of the output, and OnAntesDeAssinar can hand back
// the document instead of the usual signature.
TEST(TDFeSSL, AssinarMantemDeclaracaoERespeitaOnAntesDeAssinar) {
    TDFeSSL ssl;
    ComEmpresa(ssl);
    const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
                            "<infMDFe Id=\"MDFe1\"><x>1</x></infMDFe></MDFe>";
    const std::string assinado = ssl.Assinar(doc, "MDFe", "infMDFe");
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the declaration followed by the root element.
    EXPECT_EQ(assinado.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe", 0), 0u);
    std::string erro;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro)) << erro;

    // A handler that writes xml makes Assinar return that text unsigned; its second argument is
    // the document element, "MDFe" here.
    ssl.OnAntesDeAssinar = [](std::string& xml, const std::string& doc, const std::string&, const std::string&,
                              const std::string&, const std::string&) { xml = "<assinado-por-fora " + doc + "/>"; };
    EXPECT_EQ(ssl.Assinar(doc, "MDFe", "infMDFe"), "<assinado-por-fora MDFe/>");
    // A handler that leaves xml alone lets the usual signature be made, as the SignatureValue
    // check shows.
    ssl.OnAntesDeAssinar = [](std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&) {};
    EXPECT_NE(ssl.Assinar(doc, "MDFe", "infMDFe").find("<SignatureValue>"), std::string::npos);
}

// The certificate's CNPJ is 11222333000181; each row gives a document CNPJ and the message
// expected, with an empty message meaning no error.
TEST(TDFeSSL, ValidarCNPJDoDocumentoContraOCertificado) {
    TDFeSSL ssl;
    ComEmpresa(ssl);
    struct Caso {
        const char* cnpj;
        const char* erro;
    };
    // Punctuation is ignored and only the root has to match, so branch 0002-62 passes. Input that
    // is not fourteen digits, such as the nine-digit value or the empty one, passes without any
    // check.
    for (const auto& c : {Caso{"11.222.333/0001-81", ""}, Caso{"11222333000262", ""}, // same root, other branch
                          Caso{"11222333000182", "Erro CNPJ Documento: CNPJ inválido."},
                          Caso{"11444777000161", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
                          Caso{"111444777", ""}, Caso{"", ""}}) {
        const std::string m = Erro([&] { ssl.ValidarCNPJCertificado(c.cnpj); });
        // An empty erro string means the call must not throw, so the result is compared against
        // kSemErro.
        EXPECT_EQ(m, *c.erro ? std::string(c.erro) : kSemErro) << c.cnpj;
    }
}

// Digests are returned in hex by default, or in base64 or binary when asked; with the last
// argument true the digest is signed with the certificate key.
TEST(TDFeSSL, HashesAssinaturaEHmac) {
    TDFeSSL ssl;
    ComEmpresa(ssl);
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary).size(), 32u);
    const std::string sha1 = ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
    EXPECT_TRUE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, sha1));
    EXPECT_FALSE(ssl.ValidarHash("abd", TSSLDgst::dgstSHA1, sha1));

    // The signature is 256 bytes, the size of the company key; only the same key and input
    // validate it.
    const std::string assinatura = ssl.CalcHash("chave", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    EXPECT_EQ(assinatura.size(), 256u);
    EXPECT_TRUE(ssl.ValidarHash("chave", TSSLDgst::dgstSHA1, assinatura, true));
    EXPECT_FALSE(ssl.ValidarHash("chavE", TSSLDgst::dgstSHA1, assinatura, true));

    // Each failure is reported by name: empty input, a null input pointer, or an empty expected
    // hash.
    EXPECT_EQ(Erro([&] { ssl.CalcHash("", TSSLDgst::dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(Erro([&] { ssl.CalcHash(nullptr, TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa, false); }), "Stream inválido");
    EXPECT_EQ(Erro([&] { ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, ""); }), "Hash vazio");

    // RFC 4231, test case 2.
    EXPECT_EQ(varmet::engine::detail::Hexadecimal(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", TSSLDgst::dgstSHA256), false),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// Embaralhar combines the text with the key so that applying it twice with the same key gives the
// text back. Equal bytes in text and key leave "ab" unchanged.
TEST(SenhaEmbaralhada, GuardaEmbaralhadaEDevolveEmClaro) {
    EXPECT_EQ(SenhaEmbaralhada::Embaralhar("ab", "ab"), "ab"); // equal bytes stay
    const std::string e = SenhaEmbaralhada::Embaralhar("segredo", "123456789");
    EXPECT_NE(e, "segredo");
    EXPECT_EQ(SenhaEmbaralhada::Embaralhar(e, "123456789"), "segredo");
    SenhaEmbaralhada s;
    // Definir returns true only when the stored value changes, so setting the same password again
    // returns false.
    EXPECT_TRUE(s.Definir("segredo"));
    EXPECT_FALSE(s.Definir("segredo"));
    EXPECT_EQ(s.Valor(), "segredo");
    SenhaEmbaralhada copia = s;
    EXPECT_EQ(copia.Valor(), "segredo");
}

// Sends a SOAP body over HTTPS with the client certificate, then checks the error text for HTTP
// failures, for a redirect loop and for an expired certificate.
TEST(TDFeSSL, EnviarComCertificadoErrosHttpEValidade) {
    ServidorHttpsTeste servidor;
    TDFeSSL ssl;
    ComEmpresa(ssl);
    std::string corpo = "<env/>";
    const std::string resposta = ssl.Enviar(corpo, servidor.url("/ok"), "acao");
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    // The test server echoes the client certificate's name and CNPJ, which proves the certificate
    // was presented.
    EXPECT_NE(resposta.find("<cliente>EMPRESA TESTE LTDA:11222333000181</cliente>"), std::string::npos);
    // The echoed Content-Type carries the charset twice, and the test pins that exact header.
    EXPECT_NE(resposta.find("application/soap+xml; charset=utf-8; charset=utf-8"), std::string::npos);

    const std::string erro = Erro([&] { ssl.Enviar(corpo, servidor.url("/falha"), "acao"); });
    // The error text begins with the internal code, the HTTP status and the URL, each followed by
    // CRLF, and then carries the response body.
    EXPECT_EQ(erro.rfind("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: " + servidor.url("/falha") + "\r\n", 0), 0u) << erro;
    EXPECT_TRUE(erro.ends_with("<soap:Reason>Falha de teste</soap:Reason></soap:Fault></soap:Body></soap:Envelope>"));
    EXPECT_EQ(ssl.HTTPResultCode(), 500);

    // With a 302 chain over the limit the eleventh answer fails the status check, saying why
    // (the time-out bounds the whole chain: eleven exchanges get time enough).
    ssl.TimeOut = 60000;
    // /redir/11 answers eleven 302s: ten are followed, and the eleventh is reported together with
    // the loop explanation.
    EXPECT_EQ(Erro([&] { ssl.Enviar(corpo, servidor.url("/redir/11"), ""); }),
              "Erro Interno: 0\r\nErro HTTP: 302\r\nURL: " + servidor.url("/redir/11") +
                  "\r\nO servidor redirecionou a requisição 10 vezes sem dar uma resposta (laço de "
                  "redirecionamentos)\r\n");

    TDFeSSL vencido;
    ComEmpresa(vencido);
    vencido.SetArquivoPFX(Certificados().vencidoPfx.string());
    // With VerificarValidade on, which is its default here, the expired certificate is refused
    // before anything is sent.
    EXPECT_EQ(Erro([&] { vencido.Enviar(corpo, servidor.url("/ok"), ""); }).rfind(
                  "Data de Validade do Certificado já expirou: ", 0),
              0u);
    vencido.VerificarValidade = false; // then the server itself refuses it
    EXPECT_EQ(Erro([&] { vencido.Enviar(corpo, servidor.url("/ok"), ""); }).rfind("Erro Interno: ", 0), 0u);
}

// With TimeOutPorThread the exchange runs on a worker thread. Its errors gain the "Erro na thread
// de envio: " prefix, and the caller gives up once TimeOut passes.
TEST(TDFeSSL, TimeOutPorThread) {
    ServidorHttpsTeste servidor;
    TDFeSSL ssl;
    ComEmpresa(ssl);
    ssl.TimeOutPorThread = true;
    ssl.TimeOut = 5000;
    std::string corpo = "<env/>";
    EXPECT_NE(ssl.Enviar(corpo, servidor.url("/ok"), "").find("<cliente>"), std::string::npos);
    EXPECT_EQ(Erro([&] { ssl.Enviar(corpo, servidor.url("/falha"), ""); }).rfind(
                  "Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500", 0),
              0u);
    ssl.TimeOut = 300;
    // /lento answers slower than 300 ms, so the caller times out with its own message rather than
    // an HTTP error.
    EXPECT_EQ(Erro([&] { ssl.Enviar(corpo, servidor.url("/lento"), ""); }),
              "Timeout - Não foi possível obter a resposta do servidor");
    // The lock is free again once the aborted worker ends.
    ssl.TimeOut = 5000;
    EXPECT_NE(ssl.Enviar(corpo, servidor.url("/ok"), "").find("<cliente>"), std::string::npos);
}

// An exchange is bounded in time and size whatever the server does, and while it runs the
// caller's thread is called back (the screen repaints from there).
TEST(TDFeSSL, EnviarTemLimitesEChamaQuemEspera) {
    ServidorHttpsTeste servidor;
    TDFeSSL ssl;
    ComEmpresa(ssl);
    ssl.TimeOut = 1000;
    std::string corpo = "<env/>";
    // One byte every 200 ms never lets a time-out between bytes expire; the limit of the whole
    // exchange does.
    std::string erro = Erro([&] { ssl.Enviar(corpo, servidor.url("/gotejando"), ""); });
    // Code 28 is the internal error this test expects when the one-second limit on the whole
    // exchange runs out.
    EXPECT_EQ(erro.rfind("Erro Interno: 28\r\n", 0), 0u) << erro;
    EXPECT_NE(erro.find("Tempo limite esgotado na comunicação com o servidor (limite de 1 s por troca)"),
              std::string::npos)
        << erro;
    ssl.TimeOut = 60000;
    erro = Erro([&] { ssl.Enviar(corpo, servidor.url("/enorme"), ""); });
    // The /enorme answer goes past the 8 MB cap, and the error stays under 5000 characters, so the
    // oversized body is not copied into it.
    EXPECT_NE(erro.find("A resposta do servidor passa do limite de 8 MB"), std::string::npos) << erro;
    EXPECT_LT(erro.size(), 5000u);

    // The counter is atomic because the server's handler reads it from another thread while
    // AoAguardar increments it.
    std::atomic<int> chamadas{0};
    ssl.AoAguardar = [&] { ++chamadas; };
    servidor.Responder([&](const ServidorHttpsTeste::PedidoSoap&) {
        // Answers only once the caller was called back a few times (or after 20 s).
        for (int i = 0; i < 400 && chamadas < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ServidorHttpsTeste::RespostaSoap{200, "<ok/>"};
    });
    EXPECT_EQ(ssl.Enviar(corpo, servidor.url("/soap"), ""), "<ok/>");
    EXPECT_GE(chamadas.load(), 3);
    // The same errors as without the callback.
    EXPECT_EQ(Erro([&] { ssl.Enviar(corpo, servidor.url("/falha"), ""); }).rfind(
                  "Erro Interno: 0\r\nErro HTTP: 500", 0),
              0u);
}

TEST(TDFeSSL, CertificadoBaixadoDeURLPFXEGuardadoNoArquivo) {
    // The third argument switches off the client-certificate requirement, so the PFX can be
    // fetched before any certificate is loaded.
    ServidorHttpsTeste servidor({}, {}, false); // the download goes without a client certificate
    TempProgramFolder pasta;
    const auto arquivo = pasta.path() / "baixado.pfx";
    TDFeSSL ssl;
    ComEmpresa(ssl);
    // The file is set before the URL, so it stays as the download's destination.
    ssl.SetArquivoPFX(arquivo.string());
    ssl.SetURLPFX(servidor.url("/pfx"));
    // Reading CertCNPJ loads the certificate, which first downloads the PFX and stores it in the
    // file.
    EXPECT_EQ(ssl.CertCNPJ(), Certificados().cnpjEmpresa);
    EXPECT_EQ(ReadFile(arquivo), ReadFile(Certificados().empresaPfx));
    // It carries the private key: readable by its owner only, and nothing left beside it.
    EXPECT_EQ(std::filesystem::status(arquivo).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Exactly one entry is left in the folder, so no temporary file remains next to the download.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.path()), {}), 1);
    EXPECT_EQ(servidor.pedidos(), 1);
    // Loading again reads the file already downloaded; the request count stays at one.
    ssl.CarregarCertificado(); // the fresh file is used as it is
    EXPECT_EQ(servidor.pedidos(), 1);
    EXPECT_EQ(ssl.HTTPGet(servidor.url("/pfx")), ReadFile(Certificados().empresaPfx));

    ssl.SetURLPFX(servidor.url("/nada"));
    // Setting the file after the URL keeps the URL, so loading tries to download /nada into
    // outro.pfx.
    ssl.SetArquivoPFX((pasta.path() / "outro.pfx").string());
    EXPECT_EQ(Erro([&] { ssl.CarregarCertificado(); }),
              "Http erro 404, baixando Certificado de " + servidor.url("/nada"));
}
