// Hostile documents: a signed manifest respelled, wrapped, commented, cut or given a DOCTYPE.
// Whatever the verifying paths accept (the engine's schema and signature checks, xml validar,
// xml verificar) is read (by the reader and xml reescrever) exactly as it was signed; the rest is
// refused. Also the command line's handling of files that are no documents and of signing that
// the authority would refuse.

#include "engine/ElementosXml.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/ssl/AssinaturaXml.h"
#include "engine/ssl/ValidadorXsd.h"
#include "mdfe/MDFeR.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/TimeZoneConf.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace varmet::engine;
using namespace varmet::mdfe;
using varmet::testing::Aspas;
using varmet::testing::Certificados;
using varmet::testing::Executar;
using varmet::testing::ReadFile;
using varmet::testing::TempDir;

namespace {

// Loaded once per process through a function-local static and shared by every signing below.
const CertificadoX509& Empresa() {
    static const CertificadoX509 c = CertificadoX509::DePFX(ReadFile(Certificados().empresaPfx), Certificados().senha);
    return c;
}

// Signs the infMDFe element inside the MDFe root element.
OpcoesAssinatura OpcoesMDFe() {
    OpcoesAssinatura o;
    o.docElement = "MDFe";
    o.infElement = "infMDFe";
    return o;
}

// Signs the example manifest once; every hostile case is built from this string.
const std::string& Assinado() {
    static const std::string s = AssinarXmlSec(
        ReadFile(std::string(VARMET_TEST_SOURCE_DIR) + "/tests/engine/dados/mdfe-exemplo.xml"), OpcoesMDFe(), Empresa());
    return s;
}

// Replaces only the first occurrence. A missing pattern fails the test but returns the text
// unchanged, so the remaining cases still run.
std::string Trocar(std::string s, const std::string& de, const std::string& para) {
    const auto p = s.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    return p == std::string::npos ? s : s.replace(p, de.size(), para);
}

// Cuts from "<infMDFe " up to and including "</infMDFe>", which is 10 characters. For example, a
// start at 100 and a close tag at 500 give a length of 410.
std::string InfMDFe(const std::string& s) {
    const auto ini = s.find("<infMDFe ");
    return s.substr(ini, s.find("</infMDFe>") + 10 - ini);
}

// A wrapping root element, used to place forged content before the real MDFe.
const std::string kProc = "<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">";

struct Saida {
    int status;
    std::string out;
    std::string err;
};

// Runs the built varmet-cli in a subshell, with stderr sent to a file and stdin read from entrada.
// print_suppressions=0 stops LeakSanitizer from adding its suppression report to the stderr the
// tests compare.
Saida Cli(const std::string& args, const std::string& entrada = "/dev/null") {
    const TempDir dir;
    const auto err = dir.path() / "err.txt";
    const auto r = Executar("(LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " +
                            std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet-cli " + args + " 2>" + Aspas(err) +
                            " <" + Aspas(entrada) + ")");
    return {r.status, r.saida, ReadFile(err)};
}

// The document as the reader reads it; false when the reader refuses it.
bool Ler(const std::string& xml, TMDFe& m) {
    // Resets m so that a refused read leaves no fields from an earlier case behind.
    m = TMDFe();
    TMDFeR r(m);
    try {
        r.Leitor.setArquivo(xml);
        r.LerXml();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The engine's own checks, as the collection runs them: true when schemas and signature pass;
// `m` is then the document it read.
bool MotorAceita(const std::string& xml, TMDFe& m) {
    TMotorMDFe motor;
    auto& c = motor.Configuracoes();
    // The OpenSSL library and the schema folder are set before loading, because Validar and
    // VerificarAssinatura depend on them.
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.Arquivos().SetPathSchemas(VARMET_TEST_SCHEMAS_DIR);
    try {
        // Anything other than exactly one manifest counts as a refusal.
        if (!motor.Manifestos().LoadFromString(xml) || motor.Manifestos().Count() != 1) {
            return false;
        }
        auto& item = motor.Manifestos().Items(0);
        // Validar throws when a schema check fails; the catch below turns that into false.
        item.Validar();
        if (!item.VerificarAssinatura()) {
            return false;
        }
        m = item.MDFe();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

struct Caso {
    const char* nome;
    std::function<std::string(const std::string&)> fazer;
    // When aceito is true, the engine, xml validar and xml verificar must all accept the case, and
    // every reader must yield the clean manifest.
    bool aceito;      // the verifying paths accept it (and all read it as signed)
    bool malFormado;  // no document to read: the reader and xml reescrever refuse it too
};

} // namespace

TEST(DocumentosHostis, OQueSeVerificaEOQueSeLe) {
    // Set before any read, so every read in this test uses the same time-zone mode.
    TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    const std::string& s = Assinado();
    const std::string nome = "<xNome>EMPRESA TESTE LTDA</xNome>";
    // A copy of the signed infMDFe with the same Id but a forged name and value, used as a decoy.
    const std::string forjado =
        Trocar(Trocar(InfMDFe(s), "EMPRESA TESTE LTDA", "EMPRESA FORJADA SA"), "1500.00", "9500.00");
    const std::vector<Caso> casos = {
        {"comentário com nome forjado no elemento assinado",
         [&](std::string x) { return Trocar(x, nome, "<!--<xNome>EMPRESA FORJADA SA</xNome>-->" + nome); }, true, false},
        {"cópia forjada do infMDFe num comentário antes do assinado",
         [&](std::string x) { return Trocar(x, "<infMDFe ", "<!--" + forjado + "--><infMDFe "); }, true, false},
        {"instrução de processamento no elemento assinado",
         [&](std::string x) { return Trocar(x, nome, "<?f <xNome>EMPRESA FORJADA SA</xNome>?>" + nome); }, false,
         false},
        {"instrução de processamento antes do documento",
         [&](std::string x) { return "<?xml-stylesheet href=\"f.xsl\"?><!--<MDFe>-->" + x; }, true, false},
        {"texto em CDATA",
         [&](std::string x) { return Trocar(x, nome, "<xNome><![CDATA[EMPRESA TESTE LTDA]]></xNome>"); }, true, false},
        {"marcação forjada dentro de CDATA",
         [&](std::string x) {
             // The CDATA makes the text "</xNome><xNome>EMPRESA FORJADA SA", which differs from
             // the signed text, so the case is refused.
             return Trocar(x, nome, "<xNome><![CDATA[</xNome><xNome>EMPRESA FORJADA SA]]></xNome>");
         },
         false, false},
        {"etiquetas com brancos, aspas simples e referências de caractere",
         [&](std::string x) {
             // &#69; is "E", &#x41; is "A" and &#x0031; is "1". With the whitespace in tags and
             // the single quotes, the canonical form is unchanged, so the case is accepted.
             x = Trocar(x, nome, "<xNome\n>&#69;MPRESA TESTE LTD&#x41;</xNome >");
             x = Trocar(x, "<vCarga>1500.00", "<vCarga>&#x0031;500.00");
             return Trocar(x, "versao=\"3.00\" Id=", "versao='3.00'\tId=");
         },
         true, false},
        {"DOCTYPE com entidade",
         [&](std::string x) {
             // A DOCTYPE makes the case both refused and unreadable, whether it declares an entity
             // or points to a file.
             return "<!DOCTYPE MDFe [<!ENTITY n \"EMPRESA FORJADA SA\">]>" + Trocar(x, "<xMun>SAO PAULO", "<xMun>&n;");
         },
         false, true},
        {"DOCTYPE que aponta para um arquivo local",
         [&](std::string x) { return "<!DOCTYPE MDFe SYSTEM \"file:///etc/hostname\">" + x; }, false, true},
        {"documento cortado", [&](std::string x) { return x.substr(0, x.find("<tot>") + 20); }, false, true},
        {"infMDFe forjado com o mesmo Id antes do MDFe",
         [&](std::string x) { return kProc + forjado + x + "</mdfeProc>"; }, false, false},
        {"infMDFe forjado com prefixo antes do MDFe",
         [&](std::string x) {
             return kProc + Trocar(Trocar(forjado, "<infMDFe ", "<f:infMDFe xmlns:f=\"urn:forja\" "), "</infMDFe>",
                                   "</f:infMDFe>") +
                    x + "</mdfeProc>";
         },
         false, false},
        {"grupos forjados fora do elemento assinado",
         [&](std::string x) {
             // Forged groups outside the signed element are accepted, but the readers must still
             // take emit and ide from the signed MDFe.
             return kProc + "<ide><nMDF>999</nMDF></ide><emit><xNome>EMPRESA FORJADA SA</xNome></emit>" + x +
                    "</mdfeProc>";
         },
         true, false},
        {"outra codificação declarada",
         [&](std::string x) { return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + x; }, false, true},
    };

    TMDFe limpo;
    // The baseline: the untouched signed document, read and accepted by the engine, against which
    // every accepted case is compared.
    ASSERT_TRUE(Ler(s, limpo));
    ASSERT_EQ(limpo.emit.xNome, "EMPRESA TESTE LTDA");
    TMDFe m;
    ASSERT_TRUE(MotorAceita(s, m));
    const TempDir dir;
    const auto original = dir.write("original.xml", s);
    // (The example's NF-e key fails its check digit: the writer's alert makes the status 1.)
    const Saida reescritoLimpo = Cli("xml reescrever " + Aspas(original));
    ASSERT_EQ(reescritoLimpo.status, 1) << reescritoLimpo.err;
    ASSERT_NE(reescritoLimpo.out.find("<xNome>EMPRESA TESTE LTDA</xNome>"), std::string::npos);
    const std::string schemas = " --schemas " + Aspas(VARMET_TEST_SCHEMAS_DIR);

    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string xml = c.fazer(s);
        const auto arquivo = dir.write("hostil.xml", xml);

        // With and without authorities (xmlsec checks the chain; without them the usual signature
        // is checked directly).
        for (const std::string& ca : {ReadFile(Certificados().ca), std::string()}) {
            const auto assinatura = VerificarAssinaturaXmlSec(xml, "Id", ca, "infMDFe");
            EXPECT_EQ(assinatura.valida, c.aceito) << assinatura.erro;
            // Given the reading form the schema step already loaded, and the tree it loaded into,
            // the check decides the same.
            std::string leitura;
            try {
                // TextoParaLeitura may throw ErroMDFe; the reading then stays empty and the extra
                // checks are skipped.
                leitura = TextoParaLeitura(xml);
            } catch (const ErroMDFe&) {
            }
            if (!leitura.empty() && DocumentoXml(leitura).Valido()) {
                // The tree as the schema step leaves it: the validator registers the attributes
                // of type ID it meets.
                const DocumentoXml arvore(leitura);
                std::string erro;
                // Validating registers the ID-type attributes in the tree, leaving it as the
                // schema step does before the signature check.
                ValidadorXsd().Validar(arvore, std::string(VARMET_TEST_SCHEMAS_DIR) + "/mdfe_v3.00.xsd", erro);
                // The preloaded reading is passed first without the tree and then with it; both
                // must give the same verdict and message as a fresh check.
                for (const LeituraCarregada& dada : {LeituraCarregada{&leitura, nullptr},
                                                    LeituraCarregada{&leitura, arvore.Arvore()}}) {
                    const auto comLeitura = VerificarAssinaturaXmlSec(xml, "Id", ca, "infMDFe", &dada);
                    EXPECT_EQ(comLeitura.valida, assinatura.valida) << comLeitura.erro;
                    EXPECT_EQ(comLeitura.erro, assinatura.erro);
                }
            }
        }
        EXPECT_EQ(MotorAceita(xml, m), c.aceito);
        if (c.aceito) {
            EXPECT_TRUE(m == limpo);
        }
        const Saida validar = Cli("xml validar " + Aspas(arquivo) + schemas);
        // xml validar and xml verificar exit 0 when they accept and 1 when they refuse.
        EXPECT_EQ(validar.status, c.aceito ? 0 : 1) << validar.out << validar.err;
        const Saida verificar = Cli("xml verificar " + Aspas(arquivo) + " --ca " + Aspas(Certificados().ca));
        EXPECT_EQ(verificar.status, c.aceito ? 0 : 1) << verificar.out << verificar.err;

        const bool lido = Ler(xml, m);
        const Saida reescrito = Cli("xml reescrever " + Aspas(arquivo));
        if (c.aceito) {
            EXPECT_TRUE(lido && m == limpo) << m.emit.xNome;
            EXPECT_EQ(reescrito.status, reescritoLimpo.status) << reescrito.err;
            EXPECT_EQ(reescrito.out, reescritoLimpo.out);
        }
        if (c.malFormado) {
            EXPECT_FALSE(lido);
            // Exit status 2 is how the rewriter stops on a file it cannot read at all.
            EXPECT_EQ(reescrito.status, 2);
            EXPECT_NE(reescrito.err.find("Não foi possível ler o MDF-e: "), std::string::npos) << reescrito.err;
        }
    }
}

// Files that are no documents, and trust files that trust nothing, stop the commands with the
// reason (exit 2): nothing is read without bound, and a chain check is never skipped.
TEST(DocumentosHostis, ArquivosQueNaoSaoDocumentos) {
    const TempDir dir;
    const auto assinado = dir.write("assinado.xml", Assinado());
    const auto vazio = dir.write("vazio.pem", "");
    const auto semCertificado = dir.write("texto.pem", "nada aqui\n");
    const std::string pasta = dir.path().string();
    const auto grande = dir.path() / "grande.xml";
    // Extends an empty file to 60 MB, above the 50 MB limit, without writing its contents.
    std::filesystem::resize_file(dir.write("grande.xml", ""), 60u * 1024u * 1024u);

    struct Linha {
        std::string args;
        std::string mensagem;
    };
    const std::vector<Linha> linhas = {
        {"xml validar " + Aspas(pasta), "O caminho " + pasta + " é uma pasta, não um arquivo."},
        {"xml reescrever " + Aspas(pasta), "O caminho " + pasta + " é uma pasta, não um arquivo."},
        {"xml verificar " + Aspas(pasta), "O caminho " + pasta + " é uma pasta, não um arquivo."},
        {"xml verificar /dev/zero", "O arquivo /dev/zero passa do limite de 50 MB para um documento."},
        {"xml validar " + Aspas(grande), "O arquivo " + grande.string() + " passa do limite de 50 MB"},
        {"xml verificar " + Aspas(assinado) + " --ca " + Aspas(pasta), "é uma pasta, não um arquivo."},
        {"xml verificar " + Aspas(assinado) + " --ca " + Aspas(vazio), "não contém certificados de autoridades"},
        {"xml verificar " + Aspas(assinado) + " --ca " + Aspas(semCertificado),
         "não contém certificados de autoridades"},
        {"xml verificar " + Aspas(assinado) + " --ca /nao/existe.pem", "Arquivo não encontrado: /nao/existe.pem"},
    };
    for (const auto& l : linhas) {
        const Saida s = Cli(l.args);
        EXPECT_EQ(s.status, 2) << l.args << "\n" << s.out << s.err;
        EXPECT_NE(s.err.find(l.mensagem), std::string::npos) << l.args << "\n" << s.err;
        // No raw message from the stream library may reach stderr; every stop must carry the
        // command's own reason.
        EXPECT_EQ(s.err.find("basic_filebuf"), std::string::npos) << s.err;
    }
}

// xml assinar refuses what the authority would refuse, unless forced; xml verificar says why a
// signature fails, once.
TEST(DocumentosHostis, AssinarRecusaOQueAAutoridadeRecusa) {
    const auto& cert = Certificados();
    const TempDir dir;
    const auto exemplo = std::string(VARMET_TEST_SOURCE_DIR) + "/tests/engine/dados/mdfe-exemplo.xml";
    // A DOCTYPE naming a local file, which signing must refuse.
    const auto comDoctype = dir.write("doctype.xml", "<!DOCTYPE MDFe SYSTEM \"/etc/hostname\">" + ReadFile(exemplo));
    const std::string senha = " --senha-arquivo " + Aspas(cert.senhaArquivo);
    // The expiry date is formatted as dd/mm/yyyy, the same form used in both messages below.
    const std::string venc = CertificadoX509::DePFX(ReadFile(cert.vencidoPfx), cert.senha).DataVenc().format("dd/mm/yyyy");

    Saida s = Cli("xml assinar " + Aspas(exemplo) + " --pfx " + Aspas(cert.vencidoPfx) + senha);
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.err.find("Documento não assinado: Data de Validade do Certificado já expirou: " + venc + "."),
              std::string::npos)
        << s.err;
    // A refused signing writes nothing to stdout.
    EXPECT_TRUE(s.out.empty());

    // The SAN certificate's CNPJ differs from the emitter's in the example, so signing with it is
    // refused under rule 213.
    s = Cli("xml assinar " + Aspas(exemplo) + " --pfx " + Aspas(cert.sanPfx) + senha);
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.err.find("O CNPJ do Documento é diferente do CNPJ do Certificado Digital (emitente "
                         "11222333000181, certificado 45997418000153): a autoridade rejeita o documento "
                         "(regra 213)"),
              std::string::npos)
        << s.err;

    s = Cli("xml assinar " + Aspas(comDoctype) + " --pfx " + Aspas(cert.empresaPfx) + senha);
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.err.find("DOCTYPE"), std::string::npos) << s.err;

    // Forced (for tests), the expired certificate signs; verified against its authority the
    // signature is refused saying that the certificate expired, and when.
    s = Cli("xml assinar " + Aspas(exemplo) + " --forcar --pfx " + Aspas(cert.vencidoPfx) + senha);
    ASSERT_EQ(s.status, 0) << s.err;
    const auto vencido = dir.write("vencido.xml", s.out);
    s = Cli("xml verificar " + Aspas(vencido) + " --ca " + Aspas(cert.ca));
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, "Assinatura inválida: Não foi possível verificar a assinatura: o certificado do signatário "
                     "venceu em " + venc + "\n");

    std::string alterado = Assinado();
    // Changing a signed value breaks the digest. This is verified without --ca, so only the
    // signature itself is checked.
    alterado.replace(alterado.find("1500.00"), 7, "9500.00");
    s = Cli("xml verificar " + Aspas(dir.write("alterado.xml", alterado)));
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, "Assinatura inválida: o documento foi alterado depois de assinado ou a assinatura não "
                     "confere com o certificado\n");
}
