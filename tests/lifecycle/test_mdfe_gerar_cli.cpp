// varmet-cli mdfe gerar, run as a program against manifests stored in the program folder's
// database (VARMET_HOME names the test's folder).

#include "BancoManifestos.h"

#include "lifecycle/GerarMDFE.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using varmet::testing::Aspas;
using varmet::testing::BancoManifestos;
using varmet::testing::Executar;
using varmet::testing::ReadFile;
using varmet::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// Outcome of one run of the program: its exit status, its standard output and the standard error
// it wrote to the test folder.
struct Saida {
    int status;
    std::string out;
    std::string err;
};

// The program runs in a subshell, with standard input from /dev/null so it cannot wait on input.
// Its standard error goes to err.txt in the test folder and is read back after the run, so each
// call overwrites the previous call's file. Standard output is the `saida` captured by Executar.
Saida Cli(const std::string& args, const TempDir& dir) {
    const auto err = dir.path() / "err.txt";
    // Under the leak checker the program's standard error stays its own (no suppression list).
    const auto r = Executar("(LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " +
                            std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet-cli mdfe gerar " + args + " 2>" +
                            Aspas(err) + " </dev/null)");
    return {r.status, r.saida, ReadFile(err)};
}

// Covers one successful build and one incomplete build, then a table of refused invocations, then
// a signed build verified by xmlsec1. The runs share a certificate store that lives in the test
// folder.
TEST(MdfeGerarCli, PrintsTheManifestOrTheError) {
    BancoManifestos b;
    const int rodoviario = b.rodoviarioCompleto();
    const int semVeiculo = b.novo();
    // Unit code 2 in TOTF_COD_UNIDADE is the case the table below expects to fail with
    // kMsgUnidadeInvalida.
    const int toneladas = b.novo({{"TOTF_COD_UNIDADE", 2}});
    // The database is closed after the three manifests are created and before any run of the
    // separate program reads it.
    b.fechar();
    const TempDir dir;
    ::setenv("VARMET_CERTSTORE", (dir.path() / "loja").c_str(), 1);

    // These arguments are the base of the successful runs and of several failure cases, which only
    // add or change flags.
    const std::string doRodoviario = std::to_string(rodoviario) + " --serie 1 --empresa 1";
    Saida s = Cli(doRodoviario, dir);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe xmlns="));
    EXPECT_THAT(s.out, HasSubstr("Id=\"MDFe3125031122233300018158001"));
    EXPECT_THAT(s.out, HasSubstr("<placa>ABC1D23</placa>"));
    EXPECT_THAT(s.err, IsEmpty());

    // A document the writer finds incomplete is shown with what it lacks.
    s = Cli(std::to_string(semVeiculo) + " --serie 1 --empresa 1", dir);
    // Status 1 is the incomplete case: the XML is still printed on standard output, and the
    // missing element path goes to standard error.
    EXPECT_EQ(s.status, 1);
    EXPECT_THAT(s.out, StartsWith("<?xml"));
    EXPECT_THAT(s.err, HasSubstr("[ <infModal><rodo><veicTracao>placa ]"));

    // Every refused invocation must exit with 2, print nothing on standard output and put the
    // expected text on standard error. The cases are: an unknown series, an invalid unit, an
    // unknown company, and a certificate serial that is not in the store, which is named in the
    // error. The usage message covers --assinar without --certificado and the reverse, a missing
    // --serie, and a non-numeric manifest number.
    const struct {
        std::string args;
        int status;
        std::string erro;
    } falhas[] = {
        {std::to_string(rodoviario) + " --serie 2 --empresa 1", 2, varmet::lifecycle::kMsgMDFeNaoEncontrado},
        {std::to_string(toneladas) + " --serie 1 --empresa 1", 2, varmet::lifecycle::kMsgUnidadeInvalida},
        {std::to_string(rodoviario) + " --serie 1 --empresa 7", 2, "Empresa não Localizada!"},
        {doRodoviario + " --assinar --certificado FFFF --senha-arquivo /dev/null", 2, "FFFF"},
        {doRodoviario + " --assinar", 2, "uso: varmet-cli mdfe gerar"},
        {doRodoviario + " --certificado FFFF", 2, "uso: varmet-cli mdfe gerar"},
        {"1 --empresa 1", 2, "uso: varmet-cli mdfe gerar"},
        {"um --serie 1 --empresa 1", 2, "uso: varmet-cli mdfe gerar"},
    };
    for (const auto& f : falhas) {
        SCOPED_TRACE(f.args);
        s = Cli(f.args, dir);
        EXPECT_EQ(s.status, f.status);
        EXPECT_THAT(s.err, HasSubstr(f.erro));
        EXPECT_THAT(s.out, IsEmpty());
    }

    // Signed with the company's certificate from the user's store.
    const auto& cert = varmet::testing::Certificados();
    // The import runs as a separate process and writes to the store named by VARMET_CERTSTORE,
    // which it inherits from this test's environment. The signing run below then finds the company
    // certificate there by its serial.
    const auto importar = Executar(std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet-cli certificado importar " +
                                   Aspas(cert.empresaPfx) + " --senha-arquivo " + Aspas(cert.senhaArquivo));
    ASSERT_EQ(importar.status, 0) << importar.saida;
    s = Cli(doRodoviario + " --assinar --certificado " + cert.serieEmpresa + " --senha-arquivo " +
                Aspas(cert.senhaArquivo),
            dir);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, HasSubstr("<qrCodMDFe>"));
    // xmlsec1 checks the signature against the test CA, with the Id attribute of infMDFe declared
    // as the ID that the signature's reference points to.
    const auto verificacao = Executar("xmlsec1 --verify --trusted-pem " + Aspas(cert.ca) + " --id-attr:Id infMDFe " +
                                      Aspas(dir.write("assinado.xml", s.out)));
    EXPECT_EQ(verificacao.status, 0) << verificacao.saida;
    ::unsetenv("VARMET_CERTSTORE");
}

} // namespace
