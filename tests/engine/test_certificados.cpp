#include "engine/EMotorDFeException.h"
#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/RepositorioCertificados.h"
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
    EXPECT_GT(d.DataVenc, varmet::mdfe::DateTime::now());
    EXPECT_FALSE(cert.Vencido());
}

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
    EXPECT_LT(vencido.DataVenc(), varmet::mdfe::DateTime::fromParts(2021, 1, 2));
    try {
        CertificadoX509::DePFX(ReadFile(c.empresaPfx), "errada");
        FAIL();
    } catch (const EMotorDFeException& e) {
        EXPECT_STREQ(e.what(), "Senha do certificado inválida.");
    }
    EXPECT_THROW(CertificadoX509::DePFX("nao e pfx", c.senha), EMotorDFeException);
}

TEST(DadosCertificado, DerivacoesDosNomes) {
    struct Caso {
        const char* subject;
        const char* razao;
        const char* cnpj;
    };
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
    EXPECT_EQ(CertificadoraDoIssuer("CN=AC SERASA RFB v5, OU=Secretaria da Receita"), "AC SERASA");
}

class RepositorioTeste : public ::testing::Test {
protected:
    TempProgramFolder pasta;
    RepositorioCertificados repo{pasta.path() / "loja"};
};

TEST_F(RepositorioTeste, ImportaListaECarregaPelaSerie) {
    const auto& c = Certificados();
    const auto dados = repo.Importar(ReadFile(c.empresaPfx), c.senha);
    repo.Importar(ReadFile(c.sanPfx), c.senha);
    EXPECT_EQ(dados.NumeroSerie, c.serieEmpresa);

    const auto lista = repo.Listar();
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
    const auto arquivo = repo.Pasta() / (c.serieEmpresa + ".chave.pem");
    const std::string chave = ReadFile(arquivo);
    EXPECT_NE(chave.find("BEGIN ENCRYPTED PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(chave.find("BEGIN PRIVATE KEY"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THROW(repo.Carregar(c.serieEmpresa, "errada"), EMotorDFeException);
}

TEST_F(RepositorioTeste, SerieInexistenteEPastaPorVariavel) {
    try {
        repo.Carregar("ABCDEF", "x");
        FAIL();
    } catch (const EMotorDFeException& e) {
        EXPECT_STREQ(e.what(), "Certificado Série: \"ABCDEF\", não encontrado!");
    }
    ::setenv("VARMET_CERTSTORE", "/tmp/loja-de-teste", 1);
    EXPECT_EQ(RepositorioCertificados::PastaPadrao(), "/tmp/loja-de-teste");
    ::unsetenv("VARMET_CERTSTORE");
    ::setenv("XDG_DATA_HOME", "/tmp/dados", 1);
    EXPECT_EQ(RepositorioCertificados::PastaPadrao(), "/tmp/dados/varmet/certificados");
    ::unsetenv("XDG_DATA_HOME");
}
