/*
 * Tests the certificate side of the engine. CertificadoX509 loads PFX files and derives data from
 * the subject, and a subject name can be parsed on its own into a company name and CNPJ.
 * RepositorioCertificados imports PFX files into a folder, lists them, loads them by serial and
 * refuses anything that cannot sign. The validity helpers classify an expiry date against a given
 * moment. Each repository test uses the RepositorioTeste fixture, which gives it a new store
 * inside its own temporary folder.
 */
#include "engine/EMotorDFeException.h"
#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "engine/ssl/ValidadeCertificado.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace varmet::engine;
using varmet::testing::Certificados;
using varmet::testing::ReadFile;
using varmet::testing::TempProgramFolder;

TEST(CertificadoX509, DadosDoCertificadoIcpBrasil) {
    const auto& c = Certificados();
    const auto cert = CertificadoX509::DePFX(ReadFile(c.empresaPfx), c.senha);
    ASSERT_TRUE(cert.TemChave());
    // The test PFX holds only the holder's certificate, so the chain has length 1.
    EXPECT_EQ(cert.TamanhoCadeia(), 1u);
    const auto d = cert.Dados();
    // The serial's high bit is set: its encoded form (and so its text) starts with a zero byte.
    EXPECT_EQ(d.NumeroSerie, c.serieEmpresa);
    EXPECT_EQ(d.SubjectName().rfind("CN=EMPRESA TESTE LTDA:11222333000181, ", 0), 0u) << d.SubjectName();
    EXPECT_EQ(d.RazaoSocial(), "EMPRESA TESTE LTDA");
    EXPECT_EQ(d.CNPJ, c.cnpjEmpresa);
    EXPECT_EQ(d.Certificadora(), "AC VARMET TESTE");
    EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA1);
    EXPECT_EQ(d.ThumbPrint.size(), 40u);
    EXPECT_FALSE(d.DER64base.empty());
    // The PFX must not be expired; its validity is checked against the current time.
    EXPECT_GT(d.DataVenc, varmet::mdfe::DateTime::now());
    EXPECT_FALSE(cert.Vencido());
}

// The subject of this PFX has no CNPJ, so the CNPJ must come from a certificate extension.
TEST(CertificadoX509, CnpjDaExtensaoQuandoONomeNaoTraz) {
    const auto& c = Certificados();
    const auto d = CertificadoX509::DePFX(ReadFile(c.sanPfx), c.senha).Dados();
    EXPECT_EQ(d.RazaoSocial(), "EMPRESA SAN LTDA");
    EXPECT_EQ(d.CNPJ, "45997418000153");
}

TEST(CertificadoX509, VencidoESenhaErrada) {
    const auto& c = Certificados();
    const auto vencido = CertificadoX509::DePFX(ReadFile(c.vencidoPfx), c.senha);
    EXPECT_TRUE(vencido.Vencido());
    // The expired certificate must have expired before 2 January 2021.
    EXPECT_LT(vencido.DataVenc(), varmet::mdfe::DateTime::fromParts(2021, 1, 2));
    try {
        CertificadoX509::DePFX(ReadFile(c.empresaPfx), "errada");
        FAIL();
    } catch (const EMotorDFeException& e) {
        EXPECT_STREQ(e.what(), "Senha do certificado inválida.");
    }
    // Bytes that are not a PFX must also raise EMotorDFeException.
    EXPECT_THROW(CertificadoX509::DePFX("nao e pfx", c.senha), EMotorDFeException);
}

TEST(DadosCertificado, DerivacoesDosNomes) {
    struct Caso {
        const char* subject;
        const char* razao;
        const char* cnpj;
    };
    // The company name is the CN text before the colon. An 11-digit CPF and an alphanumeric CNPJ
    // are accepted, a CNPJ with a wrong check digit gives an empty CNPJ, and a subject without CN
    // gives an empty name.
    const Caso casos[] = {
        {"CN=EMPRESA TESTE LTDA:11222333000181, OU=AC, O=ICP-Brasil, C=BR", "EMPRESA TESTE LTDA",
         "11222333000181"},
        {"CN=FULANO DE TAL:11144477735, OU=PF A1, O=ICP-Brasil", "FULANO DE TAL", "11144477735"},
        {"CN=EMPRESA DIGITO ERRADO:11222333000182, O=X", "EMPRESA DIGITO ERRADO", ""},
        {"CN=SEM DOCUMENTO, OU=X, O=Y", "SEM DOCUMENTO", ""},
        {"CN=EMPRESA ALFA:12ABC34501DE35, C=BR", "EMPRESA ALFA", "12ABC34501DE35"},
        {"OU=SEM CN", "", ""},
    };
    for (const auto& caso : casos) {
        TDadosCertificado d;
        d.SetSubjectName(caso.subject);
        EXPECT_EQ(d.RazaoSocial(), caso.razao) << caso.subject;
        EXPECT_EQ(d.CNPJ, caso.cnpj) << caso.subject;
    }
    EXPECT_EQ(CertificadoraDoIssuer("CN=AC SOLUTI Multipla v5, OU=AC SOLUTI v5, O=ICP-Brasil"),
              "AC SOLUTI Multipla v5");
    // The certifier's name need not be the whole CN: "AC SERASA RFB v5" must become "AC SERASA".
    EXPECT_EQ(CertificadoraDoIssuer("CN=AC SERASA RFB v5, OU=Secretaria da Receita"), "AC SERASA");
}

class RepositorioTeste : public ::testing::Test {
protected:
    TempProgramFolder pasta;
    // The store folder sits inside the temporary folder, so each test starts with an empty store.
    RepositorioCertificados repo{pasta.path() / "loja"};
};

TEST_F(RepositorioTeste, ImportaListaECarregaPelaSerie) {
    const auto& c = Certificados();
    // Importar returns the imported certificate's data, including its serial.
    const auto dados = repo.Importar(ReadFile(c.empresaPfx), c.senha);
    repo.Importar(ReadFile(c.sanPfx), c.senha);
    EXPECT_EQ(dados.NumeroSerie, c.serieEmpresa);

    const auto lista = repo.Listar();
    // Two imports must produce two entries, with the company certificate first.
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].NumeroSerie, c.serieEmpresa);
    EXPECT_EQ(lista[0].CNPJ, c.cnpjEmpresa);

    // Blanks and lower-case letters in the serial are forgiven.
    const auto cert = repo.Carregar(" 00 8a1b 2c3d4e5f6071 ", c.senha);
    EXPECT_TRUE(cert.TemChave());
    EXPECT_EQ(cert.NumeroSerie(), c.serieEmpresa);
    EXPECT_EQ(cert.TamanhoCadeia(), 1u);
}

TEST_F(RepositorioTeste, ChaveGuardadaCifradaSoParaODono) {
    const auto& c = Certificados();
    repo.Importar(ReadFile(c.empresaPfx), c.senha);
    // The key file is named after the serial.
    const auto arquivo = repo.Pasta() / (c.serieEmpresa + ".chave.pem");
    const std::string chave = ReadFile(arquivo);
    // Only the encrypted PKCS#8 PEM form may appear on disk, never an unencrypted key.
    EXPECT_NE(chave.find("BEGIN ENCRYPTED PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(chave.find("BEGIN PRIVATE KEY"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
    // Only the permission bits are compared, and they must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Loading with a wrong password must throw, because the key cannot be decrypted.
    EXPECT_THROW(repo.Carregar(c.serieEmpresa, "errada"), EMotorDFeException);
}

TEST_F(RepositorioTeste, SerieInexistenteEPastaPorVariavel) {
    try {
        repo.Carregar("ABCDEF", "x");
        FAIL();
    } catch (const EMotorDFeException& e) {
        // The unknown serial is quoted back in the message.
        EXPECT_STREQ(e.what(), "Certificado Série: \"ABCDEF\", não encontrado!");
    }
    ::setenv("VARMET_CERTSTORE", "/tmp/loja-de-teste", 1);
    // VARMET_CERTSTORE takes precedence; without it, the default is XDG_DATA_HOME followed by
    // varmet/certificados.
    EXPECT_EQ(RepositorioCertificados::PastaPadrao(), "/tmp/loja-de-teste");
    ::unsetenv("VARMET_CERTSTORE");
    ::setenv("XDG_DATA_HOME", "/tmp/dados", 1);
    EXPECT_EQ(RepositorioCertificados::PastaPadrao(), "/tmp/dados/varmet/certificados");
    ::unsetenv("XDG_DATA_HOME");
}

// What the operator may bring into the store: only a certificate that can sign. Each refusal
// says why and leaves the store as it was.
TEST_F(RepositorioTeste, ImportacaoRecusaOQueNaoPodeAssinar) {
    const auto& c = Certificados();
    // The local date of the end of validity (midnight UTC).
    const std::string vencimento =
        CertificadoX509::DePFX(ReadFile(c.vencidoPfx), c.senha).DataVenc().format("dd/mm/yyyy");
    const struct {
        const char* nome;
        std::string pfx, senha, erro;
    } casos[] = {
        {"senha errada", ReadFile(c.empresaPfx), "errada", "Senha do certificado inválida."},
        {"nao e certificado", "isto não é um arquivo PFX", c.senha,
         "Arquivo PFX inválido: não é um certificado PKCS#12."},
        {"sem chave", ReadFile(c.semChavePfx), c.senha,
         "O arquivo PFX não contém a chave privada do certificado."},
        {"vencido", ReadFile(c.vencidoPfx), c.senha,
         "O certificado de EMPRESA VENCIDA LTDA venceu em " + vencimento +
             " e não pode mais assinar documentos."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        try {
            repo.Importar(caso.pfx, caso.senha);
            ADD_FAILURE() << "importado";
        } catch (const EMotorDFeException& e) {
            EXPECT_EQ(e.what(), caso.erro);
        }
        // After each refusal the store must list nothing, and its folder must be either absent or
        // empty.
        EXPECT_TRUE(repo.Listar().empty());
        EXPECT_FALSE(std::filesystem::exists(repo.Pasta()) &&
                     !std::filesystem::is_empty(repo.Pasta()));
    }
    // Conferir accepts a PFX that can sign and returns its certificate, whose serial must match.
    EXPECT_EQ(RepositorioCertificados::Conferir(ReadFile(c.empresaPfx), c.senha).NumeroSerie(),
              c.serieEmpresa);
}

TEST(ValidadeCertificado, VencidoVenceEmBreveOuValido) {
    using varmet::mdfe::DateTime;
    TDadosCertificado d;
    // Expiry is 30/04/2025 at 20:59:59. From 30/03 12:00 that is 31 days, which is Valido; from
    // 31/03 it is 30 days, already VenceEmBreve.
    d.DataVenc = DateTime::fromParts(2025, 4, 30, 20, 59, 59);
    const struct {
        DateTime agora;
        ValidadeCertificado validade;
        int dias;
        std::string aviso;
    } casos[] = {
        {DateTime::fromParts(2025, 3, 30, 12), ValidadeCertificado::Valido, 31, ""},
        {DateTime::fromParts(2025, 3, 31, 12), ValidadeCertificado::VenceEmBreve, 30,
         "O certificado escolhido vence em 30 dias (30/04/2025). Providencie a renovação para "
         "não interromper a emissão."},
        {DateTime::fromParts(2025, 4, 29, 23), ValidadeCertificado::VenceEmBreve, 1,
         "O certificado escolhido vence amanhã (30/04/2025). Providencie a renovação para não "
         "interromper a emissão."},
        {DateTime::fromParts(2025, 4, 30, 20), ValidadeCertificado::VenceEmBreve, 0,
         "O certificado escolhido vence hoje (30/04/2025). Providencie a renovação para não "
         "interromper a emissão."},
        {DateTime::fromParts(2025, 4, 30, 21), ValidadeCertificado::Vencido, 0,
         "O certificado escolhido venceu em 30/04/2025 e não pode mais assinar documentos."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.agora.format("dd/mm/yyyy hh:nn"));
        EXPECT_EQ(Validade(d, c.agora), c.validade);
        EXPECT_EQ(DiasParaVencer(d, c.agora), c.dias);
        EXPECT_EQ(AvisoValidade(d, c.agora), c.aviso);
    }
}
