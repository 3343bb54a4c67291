#include "ServidoresTeste.h"

#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/RequisicaoHttps.h"
#include "engine/ssl/detail/BibliotecaCurl.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace varmet::engine;
using varmet::testing::Certificados;
using varmet::testing::ProxyTeste;
using varmet::testing::ReadFile;
using varmet::testing::ServidorHttpsTeste;

namespace {

void ComCertificado(RequisicaoHttps& r, const std::string& pfx = Certificados().empresaPfx) {
    const auto cert = CertificadoX509::DePFX(ReadFile(pfx), Certificados().senha);
    r.CertificadoPem = cert.CadeiaPem();
    r.ChaveDer = cert.ChaveDerAberta();
    r.ArquivoCA = Certificados().ca.string();
}

void Post(RequisicaoHttps& r, const std::string& url, const std::string& corpo = "<x/>") {
    r.URL = url;
    r.Method = "POST";
    r.Data = corpo;
    r.MimeType = "application/soap+xml; charset=utf-8";
}

} // namespace

TEST(RequisicaoHttps, PostComCertificadoDoCliente) {
    ServidorHttpsTeste servidor;
    RequisicaoHttps r;
    ComCertificado(r);
    Post(r, servidor.url("/ok"), "<envelope>ção</envelope>");
    r.SOAPAction = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF";
    r.Execute();
    EXPECT_EQ(r.HttpResultCode, 200);
    EXPECT_NE(r.Resposta.find("<cliente>EMPRESA TESTE LTDA:11222333000181</cliente>"), std::string::npos);
    EXPECT_NE(r.Resposta.find("<corpo><envelope>ção</envelope></corpo>"), std::string::npos);
    EXPECT_NE(r.Resposta.find("<h n=\"Content-Type\">application/soap+xml; charset=utf-8; charset=utf-8</h>"),
              std::string::npos) << r.Resposta;
    EXPECT_NE(r.Resposta.find("<h n=\"SOAPAction\">\"http://www.portalfiscal.inf.br/mdfe/wsdl/"
                              "MDFeStatusServico/mdfeStatusServicoMDF\"</h>"),
              std::string::npos);
    EXPECT_NE(r.Resposta.find("<h n=\"Accept-Charset\">utf-8</h>"), std::string::npos);
    EXPECT_NE(r.Resposta.find("<h n=\"Host\">127.0.0.1:" + std::to_string(servidor.porta()) + "</h>"),
              std::string::npos);
}

TEST(RequisicaoHttps, ServidorExigeCertificadoEServidorEVerificado) {
    ServidorHttpsTeste servidor;
    {
        RequisicaoHttps r; // no client certificate
        r.ArquivoCA = Certificados().ca.string();
        Post(r, servidor.url("/ok"));
        EXPECT_THROW(r.Execute(), ErroRequisicao);
    }
    {
        RequisicaoHttps r; // the server's authority is not trusted without the bundle
        ComCertificado(r);
        r.ArquivoCA.clear();
        Post(r, servidor.url("/ok"));
        try {
            r.Execute();
            FAIL();
        } catch (const ErroRequisicao& e) {
            EXPECT_EQ(e.codigoInterno(), 60);
            EXPECT_NE(std::string(e.what()).find("não é confiável"), std::string::npos) << e.what();
        }
    }
    ServidorHttpsTeste outro(Certificados().outroPem.string(), Certificados().outroChave.string());
    RequisicaoHttps r; // trusted chain, wrong host name
    ComCertificado(r);
    Post(r, outro.url("/ok"));
    EXPECT_THROW(r.Execute(), ErroRequisicao);
    EXPECT_EQ(servidor.pedidos() + outro.pedidos(), 0);
}

TEST(RequisicaoHttps, RedirecionamentosAteDezEODecimoPrimeiroVoltaComoResposta) {
    ServidorHttpsTeste servidor;
    RequisicaoHttps r;
    ComCertificado(r);
    Post(r, servidor.url("/redir/10"));
    r.Execute();
    EXPECT_EQ(r.HttpResultCode, 200);
    EXPECT_EQ(r.Redirecionamentos, 10);
    EXPECT_EQ(r.Resposta, "fim GET"); // a 302 turns the POST into a GET

    Post(r, servidor.url("/redir/11"));
    r.Execute();
    EXPECT_EQ(r.HttpResultCode, 302);
    EXPECT_EQ(r.Redirecionamentos, 10);

    Post(r, servidor.url("/redir-http"));
    try {
        r.Execute();
        FAIL();
    } catch (const ErroRequisicao& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Redirecionamento recusado: o endereço \"http://127.0.0.1:1/ok\" não é https");
    }
}

TEST(RequisicaoHttps, ProxyComCredenciais) {
    ServidorHttpsTeste servidor;
    ProxyTeste proxy("usuario", "s3nha");
    RequisicaoHttps r;
    ComCertificado(r);
    Post(r, servidor.url("/ok"));
    r.ProxyHost = "127.0.0.1";
    r.ProxyPort = std::to_string(proxy.porta());
    r.ProxyUser = "usuario";
    r.ProxyPass = "s3nha";
    r.Execute();
    EXPECT_EQ(r.HttpResultCode, 200);
    EXPECT_EQ(proxy.tuneis(), 1);

    r.ProxyPass = "errada";
    EXPECT_THROW(r.Execute(), ErroRequisicao);
    EXPECT_EQ(proxy.tuneis(), 1);

    // No proxy configured: the user's own setting (https_proxy) is followed.
    RequisicaoHttps semProxy;
    ComCertificado(semProxy);
    Post(semProxy, servidor.url("/ok"));
    ::setenv("https_proxy", ("http://usuario:s3nha@127.0.0.1:" + std::to_string(proxy.porta())).c_str(), 1);
    semProxy.Execute();
    ::unsetenv("https_proxy");
    EXPECT_EQ(semProxy.HttpResultCode, 200);
    EXPECT_EQ(proxy.tuneis(), 2);
}

TEST(RequisicaoHttps, TempoEsgotadoEAbortar) {
    ServidorHttpsTeste servidor;
    RequisicaoHttps r;
    ComCertificado(r);
    Post(r, servidor.url("/lento"));
    r.TimeOut = 300;
    try {
        r.Execute();
        FAIL();
    } catch (const ErroRequisicao& e) {
        EXPECT_EQ(e.codigoInterno(), 28);
    }

    RequisicaoHttps a;
    ComCertificado(a);
    Post(a, servidor.url("/lento"));
    std::thread t([&] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); a.Abortar(); });
    try {
        a.Execute();
        FAIL();
    } catch (const ErroRequisicao& e) {
        EXPECT_STREQ(e.what(), "Conexão foi abortada");
    }
    t.join();

    RequisicaoHttps h;
    h.URL = "http://127.0.0.1:1/";
    EXPECT_THROW(h.Execute(), ErroRequisicao);
}

// A libcurl that is missing, or a library in its place without its functions, fails with a
// message naming what is wrong, never with a call through an empty pointer; a path where a
// library name is expected is refused; the first name that loads is the one used.
TEST(BibliotecaCurl, AusenteOuIncompletaFalhaComMensagem) {
    using detail::CarregarFuncoesCurl;
    const struct {
        std::vector<std::string> nomes;
        std::string mensagem;
    } casos[] = {
        {{"libcurl-inexistente.so.9", "/usr/lib/libcurl.so.4"},
         "Biblioteca libcurl indisponível (necessária para a comunicação com a SEFAZ e o envio de e-mail): "
         "não foi possível carregar \"libcurl-inexistente.so.9\": libcurl-inexistente.so.9: cannot open shared "
         "object file: No such file or directory; \"/usr/lib/libcurl.so.4\" não é um nome de biblioteca."},
        {{"libz.so.1"}, "A biblioteca libcurl instalada (libz.so.1) não tem a função curl_global_init"},
    };
    for (const auto& c : casos) {
        try {
            CarregarFuncoesCurl(c.nomes);
            ADD_FAILURE() << c.nomes.front() << " carregou";
        } catch (const detail::ErroBibliotecaCurl& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.mensagem)) << e.what();
        }
    }
    const auto f = CarregarFuncoesCurl({"libcurl-inexistente.so.9", "libcurl.so.4"});
    EXPECT_NE(f.free, nullptr);
    EXPECT_STREQ(f.easy_strerror(CURLE_OK), "No error");
}
