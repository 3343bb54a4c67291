/*
 * Tests TMotorMailSMTP against a ServidorSmtpTeste on loopback, which records what it received and
 * can run in plain, STARTTLS or implicit-TLS mode. The tests cover message building, credentials,
 * server certificate checks against a test CA, retries, validation before any connection, progress
 * through Andamento, time-outs, cancellation and header line breaks. Op and MailPara set up a
 * server and a mail object aimed at it, and ErroDoEnvio turns a failed Send into its message text.
 * Each test reads back the recorded messages by number from the server.
 */
#include "config/Andamento.h"
#include "engine/EMotorDFeException.h"
#include "engine/MotorMailSMTP.h"
#include "tests/engine/ServidorSmtpTeste.h"
#include "tests/support/CertificadosTeste.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace varmet::engine;
using varmet::testing::Certificados;
using varmet::testing::ServidorSmtpTeste;
using Modo = ServidorSmtpTeste::Modo;
using testing::HasSubstr;

namespace {

// Only mode and credentials are set; every other server option keeps its default.
ServidorSmtpTeste::Opcoes Op(Modo modo, std::string usuario = {}, std::string senha = {}) {
    ServidorSmtpTeste::Opcoes o;
    o.modo = modo;
    o.usuario = std::move(usuario);
    o.senha = std::move(senha);
    return o;
}

// Zero interval keeps retry tests from waiting. The test CA file lets TLS verification succeed
// unless a test removes it.
TMotorMailSMTP MailPara(const ServidorSmtpTeste& s) {
    TMotorMailSMTP m;
    m.Host = "127.0.0.1";
    m.Port = std::to_string(s.porta());
    m.ArquivoCA = Certificados().ca.string();
    m.From = "emitente@empresa.com.br";
    m.FromName = "Transportes Ação Ltda";
    m.IntervaloTentativas = 0;
    return m;
}

// How every sending failure begins: the server is named.
std::string Falha(const ServidorSmtpTeste& s) {
    // Prefix of every send failure once a server is involved; errors raised before connecting do
    // not carry it.
    return "Erro ao enviar o e-mail pelo servidor 127.0.0.1:" + std::to_string(s.porta()) + ": ";
}

// Returns "(enviado)" on success, so a test comparing against an error text fails visibly when the
// send goes through.
std::string ErroDoEnvio(TMotorMailSMTP& m) {
    try {
        m.Send();
    } catch (const EMotorDFeException& e) {
        return e.what();
    }
    return "(enviado)";
}

// Non-ASCII text, an entity and a trailing newline, so the attachment check shows the bytes arrive
// unchanged.
const std::string kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe><x>Ação &amp; ç</x></MDFe>\n";

} // namespace

TEST(TMotorMailSMTP, MensagemSimplesChegaComoFoiMontada) {
    ServidorSmtpTeste s(Op(Modo::plano));
    auto m = MailPara(s);
    m.ConfirmacaoLeitura = true;
    // A semicolon-separated list is split into separate recipients.
    m.AddAddress("destino@cliente.com.br; segundo@cliente.com.br");
    m.AddCC("copia@cliente.com.br");
    m.AddReplyTo("respostas@empresa.com.br");
    const std::string assunto =
        "Manifesto Eletrônico de Documentos Fiscais: TRANSPORTES AÇÃO E LOGÍSTICA DE CARGAS PESADAS LTDA";
    m.SetSubject(assunto);
    m.SetBody("Prezados,\r\n\r\n.linha com ponto no início\r\nNúmero:000000042");
    m.AddAttachment(kXml, "35240311222333000181580010000000421000000420-mdfe.xml");
    m.Send();

    ASSERT_EQ(s.mensagens(), 1);
    const auto r = s.mensagem(1);
    // The envelope lists the sender, then each To, then CC. The reply-to address appears only as a
    // header.
    EXPECT_EQ(r.envelope, (std::vector<std::string>{"emitente@empresa.com.br", "destino@cliente.com.br",
                                                    "segundo@cliente.com.br", "copia@cliente.com.br"}));
    EXPECT_FALSE(r.tls);
    EXPECT_EQ(r.login, "");
    EXPECT_EQ(r.assunto, assunto);
    EXPECT_EQ(r.de, "Transportes Ação Ltda <emitente@empresa.com.br>");
    EXPECT_EQ(r.para, "destino@cliente.com.br, segundo@cliente.com.br");
    EXPECT_EQ(r.cc, "copia@cliente.com.br");
    EXPECT_EQ(r.responder, "respostas@empresa.com.br");
    // Read confirmation adds a header carrying the sender in angle brackets.
    EXPECT_EQ(r.confirmacao, "<emitente@empresa.com.br>");
    // The server side reads CRLF back as LF. A line starting with a dot arrives intact, and the
    // long non-ASCII subject decodes to the same text.
    EXPECT_EQ(r.texto, "Prezados,\n\n.linha com ponto no início\nNúmero:000000042");
    EXPECT_EQ(r.html, "");
    EXPECT_EQ(r.anexo("35240311222333000181580010000000421000000420-mdfe.xml"), kXml);
    EXPECT_THAT(r.bruto, HasSubstr("charset=UTF-8"));
    EXPECT_THAT(r.bruto, HasSubstr("\r\nDate: "));
    EXPECT_THAT(r.bruto, HasSubstr("\r\nMessage-ID: <"));
}

TEST(TMotorMailSMTP, HtmlComAlternativaEAnexoDeArquivoPorSTARTTLSComSenha) {
    ServidorSmtpTeste s(Op(Modo::starttls, "conta@empresa.com.br", "s3nh@ çx"));
    varmet::testing::TempDir pasta;
    // The length 6 keeps the NUL and the 0xFF bytes in the attachment content.
    const auto zip = pasta.write("11222333000181_XML_20240301_20240331.zip", std::string("PK\x03\x04\0\xff", 6));
    auto m = MailPara(s);
    m.STARTTLS = true;
    m.Username = "conta@empresa.com.br";
    // A password with a blank and non-ASCII characters must still authenticate.
    m.SetPassword("s3nh@ çx");
    m.IsHTML = true;
    m.AddAddress("contador@escritorio.com.br");
    m.SetSubject("Arquivos XML.");
    m.SetBody("<p>Olá, <b>contador</b></p>");
    m.SetAltBody("Olá, contador");
    m.AddAttachmentFile(zip.string());
    m.Send();

    const auto r = s.mensagem(1);
    ASSERT_TRUE(r.existe);
    EXPECT_TRUE(r.tls);
    EXPECT_EQ(r.login, "conta@empresa.com.br");
    EXPECT_EQ(r.html, "<p>Olá, <b>contador</b></p>");
    EXPECT_EQ(r.texto, "Olá, contador");
    EXPECT_EQ(r.anexo("11222333000181_XML_20240301_20240331.zip"), std::string("PK\x03\x04\0\xff", 6));
    // No read confirmation was asked for, so the header is absent.
    EXPECT_EQ(r.confirmacao, "");
}

// The accountant export marks the message as HTML but fills only the plain alternative: the
// recipient must see that text, not an empty HTML part.
TEST(TMotorMailSMTP, HtmlVazioEnviaApenasOTexto) {
    ServidorSmtpTeste s(Op(Modo::plano));
    auto m = MailPara(s);
    m.IsHTML = true;
    m.AddAddress("contador@escritorio.com.br");
    // No body is set; only the alternative text is filled.
    m.SetAltBody("Prezados,\r\nO Anexo contem os arquivos XML");
    m.Send();
    const auto r = s.mensagem(1);
    EXPECT_EQ(r.texto, "Prezados,\nO Anexo contem os arquivos XML");
    EXPECT_EQ(r.html, "");
}

TEST(TMotorMailSMTP, TlsImplicitoComSenha) {
    ServidorSmtpTeste s(Op(Modo::smtps, "u", "p"));
    auto m = MailPara(s);
    // Implicit TLS encrypts from connect, so no STARTTLS switch is set.
    m.SSLImplicito = true;
    m.Username = "u";
    m.SetPassword("p");
    m.AddAddress("d@cliente.com.br");
    m.SetSubject("teste");
    m.SetBody("corpo");
    m.Send();
    const auto r = s.mensagem(1);
    EXPECT_TRUE(r.tls);
    EXPECT_EQ(r.login, "u");
    EXPECT_EQ(r.texto, "corpo");
}

// With both switches off, a configured user makes the component use STARTTLS when offered and
// otherwise keep the credentials to itself, even from a server that would take them in clear.
TEST(TMotorMailSMTP, CredenciaisSoViajamCifradas) {
    {
        ServidorSmtpTeste s(Op(Modo::starttls, "u", "p"));
        auto m = MailPara(s);
        // STARTTLS is off, yet the user's credentials lead the client to upgrade when the server
        // offers it.
        m.Username = "u";
        m.SetPassword("p");
        m.AddAddress("d@cliente.com.br");
        m.Send();
        const auto r = s.mensagem(1);
        EXPECT_TRUE(r.tls);
        EXPECT_EQ(r.login, "u");
    }
    {
        auto o = Op(Modo::plano, "u", "p");
        o.authEmClaro = true;
        ServidorSmtpTeste s(o);
        auto m = MailPara(s);
        m.Username = "u";
        m.SetPassword("p");
        m.AddAddress("d@cliente.com.br");
        // The server never receives the credentials or a message, and the error advises enabling
        // SSL or TLS.
        EXPECT_EQ(ErroDoEnvio(m),
                  Falha(s) + "O servidor de e-mail não oferece conexão segura (STARTTLS): o "
                  "usuário e a senha não serão enviados sem criptografia. Ative SSL ou TLS na configuração "
                  "de e-mail.");
        EXPECT_EQ(s.mensagens(), 0);
        m.STARTTLS = true;
        // With STARTTLS requested explicitly, only the first sentence is reported, without the
        // advice.
        EXPECT_EQ(ErroDoEnvio(m),
                  Falha(s) + "O servidor de e-mail não oferece conexão segura (STARTTLS).");
    }
}

TEST(TMotorMailSMTP, CertificadoDoServidorSempreVerificado) {
    struct Caso {
        Modo modo;
        bool outroHost;
        bool semCA;
    };
    // Each mode fails both with a certificate for another host and with no CA file, and nothing is
    // delivered.
    for (const auto& c : {Caso{Modo::starttls, true, false}, Caso{Modo::starttls, false, true},
                          Caso{Modo::smtps, true, false}, Caso{Modo::smtps, false, true}}) {
        auto o = Op(c.modo);
        o.certificadoDeOutroHost = c.outroHost;
        ServidorSmtpTeste s(o);
        auto m = MailPara(s);
        m.SSLImplicito = c.modo == Modo::smtps;
        m.STARTTLS = c.modo == Modo::starttls;
        if (c.semCA) {
            m.ArquivoCA.clear();
        }
        m.AddAddress("d@cliente.com.br");
        EXPECT_EQ(ErroDoEnvio(m), Falha(s) + "O certificado do servidor de e-mail não é confiável.")
            << static_cast<int>(c.modo) << c.outroHost;
        EXPECT_EQ(s.mensagens(), 0);
    }
}

TEST(TMotorMailSMTP, TresTentativasEmFalhasPassageiras) {
    {
        auto o = Op(Modo::plano);
        // Two refused recipients are followed by a success within the default attempt count.
        o.falhasRcpt = 2;
        ServidorSmtpTeste s(o);
        auto m = MailPara(s);
        m.AddAddress("d@cliente.com.br");
        m.Send();
        EXPECT_EQ(s.mensagens(), 1);
    }
    {
        auto o = Op(Modo::plano);
        o.falhasRcpt = 3;
        ServidorSmtpTeste s(o);
        auto m = MailPara(s);
        m.AddAddress("d@cliente.com.br");
        // Three refusals exhaust the attempts, and the last refusal code is reported.
        EXPECT_EQ(ErroDoEnvio(m), Falha(s) + "O servidor de e-mail recusou o destinatário (código 451).");
        EXPECT_EQ(s.mensagens(), 0);
    }
}

TEST(TMotorMailSMTP, ErrosDeMontagemAntesDeConectar) {
    TMotorMailSMTP m;
    m.From = "emitente@empresa.com.br";
    // The recipient is checked before host and port, which are still unset here.
    EXPECT_EQ(ErroDoEnvio(m), "Destinatário da mensagem não informado.");
    // Line breaks, no @, two @, angle brackets and a display name are each refused, and none of
    // them is added.
    for (const char* invalido : {"a@b.com\r\nBcc: oculto@x.com", "sem-arroba", "a@b@c", "<a@b.com>", "nome a@b.com"}) {
        try {
            m.AddAddress(invalido);
            ADD_FAILURE() << invalido;
        } catch (const EMotorDFeException& e) {
            EXPECT_THAT(e.what(), HasSubstr("Endereço de e-mail inválido")) << invalido;
        }
    }
    EXPECT_TRUE(m.Destinatarios().empty());
    // A missing attachment file is refused when added, not when sending.
    EXPECT_THROW(m.AddAttachmentFile("/nao/existe/arquivo.zip"), EMotorDFeException);
    m.AddAddress("d@cliente.com.br");
    m.Port = "porta";
    // After the recipient, checks run in order: port, then host, where a blank counts as missing,
    // then sender.
    EXPECT_EQ(ErroDoEnvio(m), "Porta do servidor de e-mail inválida: porta");
    m.Port = "25";
    m.Host = " ";
    EXPECT_EQ(ErroDoEnvio(m), "Servidor de e-mail não informado.");
    m.Host = "127.0.0.1";
    m.From.clear();
    EXPECT_EQ(ErroDoEnvio(m), "Remetente do e-mail não informado.");
}

// What a long send reports: the exchange runs through executar (away from the caller's thread
// in the program), and the bytes sent reach the total.
TEST(TMotorMailSMTP, EnvioPeloAndamentoComOsBytesEnviados) {
    // executar runs the work on a new thread and joins it, so Send still returns only after the
    // exchange ends; avancar keeps only the last values reported.
    struct Registro final : varmet::config::Andamento {
        int execucoes = 0;
        std::int64_t feito = 0, total = 0;
        std::thread::id chamador = std::this_thread::get_id(), trabalho;
        void etapa(const std::string&) override {}
        void avancar(std::int64_t f, std::int64_t t) override {
            feito = f;
            total = t;
        }
        void executar(const std::function<void()>& w) override {
            ++execucoes;
            std::thread t([&] {
                trabalho = std::this_thread::get_id();
                w();
            });
            t.join();
        }
    } andamento;
    ServidorSmtpTeste s(Op(Modo::plano));
    auto m = MailPara(s);
    m.Progresso = &andamento;
    m.AddAddress("d@cliente.com.br");
    m.AddAttachment(std::string(200000, 'x'), "grande.bin");
    m.Send();
    EXPECT_EQ(s.mensagens(), 1);
    EXPECT_EQ(andamento.execucoes, 1);
    EXPECT_NE(andamento.trabalho, andamento.chamador);
    // Headers and attachment encoding push the total above the 200000 raw bytes, and the last
    // report reaches it.
    EXPECT_GT(andamento.total, 200000);
    EXPECT_EQ(andamento.feito, andamento.total);
}

// A refused password and a server that never answers: the operator reads which server failed.
TEST(TMotorMailSMTP, SenhaRecusadaETempoEsgotadoNomeiamOServidor) {
    {
        ServidorSmtpTeste s(Op(Modo::starttls, "conta", "certa"));
        auto m = MailPara(s);
        m.STARTTLS = true;
        m.Username = "conta";
        m.SetPassword("errada");
        m.AddAddress("d@cliente.com.br");
        // Only the start is compared; the server's own reply may follow.
        EXPECT_THAT(ErroDoEnvio(m),
                    testing::StartsWith(Falha(s) + "O servidor de e-mail recusou o usuário ou a senha"));
        EXPECT_EQ(s.mensagens(), 0);
    }
    // Accepts the connection and stays silent.
    const int mudo = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 from the zero-initialized address lets the system choose one, which getsockname reads
    // back. The socket listens but never accepts, so the connection waits in the backlog and no
    // greeting ever arrives.
    ASSERT_GE(mudo, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::listen(mudo, 1), 0);
    ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr*>(&endereco), &tamanho), 0);
    TMotorMailSMTP m;
    m.Host = "127.0.0.1";
    m.Port = std::to_string(ntohs(endereco.sin_port));
    m.From = "emitente@empresa.com.br";
    // A single attempt keeps the test to one time-out wait.
    m.TimeOut = 1000;
    m.Tentativas = 1;
    m.AddAddress("d@cliente.com.br");
    EXPECT_EQ(ErroDoEnvio(m), "Erro ao enviar o e-mail pelo servidor 127.0.0.1:" + m.Port +
                                  ": Tempo limite esgotado na comunicação com o servidor de e-mail.");

    // The operator stops the wait long before the time-out, and no attempt follows.
    struct Interrompido final : varmet::config::Andamento {
        void etapa(const std::string&) override {}
        void avancar(std::int64_t, std::int64_t) override {}
        void executar(const std::function<void()>& w) override { w(); }
        bool cancelado() const override { return true; }
    } interrompido;
    // With a long time-out and three attempts, the error coming back promptly shows cancelado()
    // ends the wait and stops further attempts.
    m.TimeOut = 600000;
    m.Tentativas = 3;
    m.Progresso = &interrompido;
    EXPECT_EQ(ErroDoEnvio(m), "Erro ao enviar o e-mail pelo servidor 127.0.0.1:" + m.Port +
                                  ": Envio interrompido pelo operador.");
    ::close(mudo);
}

// A header value cannot smuggle another header in: line breaks in the subject become blanks.
TEST(TMotorMailSMTP, AssuntoNaoInjetaCabecalhos) {
    ServidorSmtpTeste s(Op(Modo::plano));
    auto m = MailPara(s);
    m.AddAddress("d@cliente.com.br");
    m.SetSubject("Assunto\r\nBcc: oculto@x.com");
    m.Send();
    const auto r = s.mensagem(1);
    // Two envelope entries, the sender and one recipient, show no Bcc address was taken from the
    // subject.
    EXPECT_EQ(r.envelope.size(), 2u);
    // CR and LF each become one blank, hence the two spaces.
    EXPECT_EQ(r.assunto, "Assunto  Bcc: oculto@x.com");
}
