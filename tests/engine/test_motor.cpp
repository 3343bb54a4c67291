/*
 * Exercises TMotorMDFe through its configuration objects and helpers. It covers the setters of the
 * web-service, certificate, file and general settings, and checks that several of them are copied
 * onto the object returned by SSL() as they are set. It also covers the folder layout that the
 * file settings build, schema names and the lookup of schema files by version, the cStat classes,
 * status notifications, XML writing through Gravar, and the QR code and query URLs. Each test
 * builds its own motor, and where files are involved a TempProgramFolder whose path anchors every
 * expected path, so no state is shared between tests.
 */
#include "engine/MotorMDFe.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace varmet::engine;
using namespace varmet::mdfe;
using varmet::testing::Certificados;
using varmet::testing::ReadFile;
using varmet::testing::TempProgramFolder;
namespace fs = std::filesystem;

TEST(TConfiguracoesMDFe, RegrasDosRegistros) {
    TMotorMDFe motor;
    auto& ws = motor.Configuracoes().WebServices();
    struct CasoUF {
        const char* valor;
        const char* uf;
        int codigo;
    };
    // Each case starts from the previous state: refused values leave it unchanged.
    for (const auto& c : {CasoUF{"XX", "SP", 35}, CasoUF{"mg", "SP", 35}, CasoUF{"MG", "MG", 31},
                          CasoUF{"", "MG", 31}, CasoUF{"EX", "MG", 31}, CasoUF{"RS", "RS", 43}}) {
        // Lowercase "mg" is refused like "XX", "" and "EX", and UFCodigo always follows the
        // accepted UF: SP gives 35, MG gives 31, RS gives 43.
        ws.SetUF(c.valor);
        EXPECT_EQ(ws.UF(), c.uf) << c.valor;
        EXPECT_EQ(ws.UFCodigo(), c.codigo) << c.valor;
    }
    // Zero and negative counts read back as 5, while 1 and 10 are kept as given.
    for (const auto& [valor, esperado] : {std::pair{0, 5}, {-3, 5}, {1, 1}, {10, 10}}) {
        ws.SetTentativas(valor);
        EXPECT_EQ(ws.Tentativas(), esperado);
    }
    // Values under 1000, including -1 after 1500 was set, read back as 1000, so there is a floor
    // rather than a refusal that keeps the previous value.
    for (const auto& [valor, esperado] : {std::pair{500LL, 1000u}, {1000LL, 1000u}, {1500LL, 1500u}, {-1LL, 1000u}}) {
        ws.SetIntervaloTentativas(valor);
        EXPECT_EQ(ws.IntervaloTentativas(), esperado);
    }
    // No setter touched the environment, so 2 is the default code.
    EXPECT_EQ(ws.AmbienteCodigo(), 2);

    auto& cert = motor.Configuracoes().Certificados();
    // Blanks and the tab are dropped and hex letters are uppercased. The next check shows the
    // value is pushed to SSL() at set time, with no separate apply call.
    cert.SetNumeroSerie(" 00 8a1b\t2c3d 4e5f6071 ");
    EXPECT_EQ(cert.NumeroSerie(), "008A1B2C3D4E5F6071");
    EXPECT_EQ(motor.SSL().NumeroSerie(), "008A1B2C3D4E5F6071");
    cert.SetSenha("segredo");
    EXPECT_EQ(cert.Senha(), "segredo");
    EXPECT_EQ(motor.SSL().Senha(), "segredo");

    auto& arq = motor.Configuracoes().Arquivos();
    // Day and month separation are coupled: turning the day on forces the month on, and turning
    // the month off also clears the day.
    arq.SetSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.SetSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorDia());

    auto& geral = motor.Configuracoes().Geral();
    EXPECT_EQ(geral.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    geral.SetFormatoAlerta("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    EXPECT_EQ(geral.FormatoAlerta(), "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    // A format with no %...% marker is refused and the default comes back, not the format set just
    // before.
    geral.SetFormatoAlerta("sem marcadores");
    EXPECT_EQ(geral.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_EQ(geral.FormaEmissaoCodigo(), 1);
    // FormaEmissaoCodigo 1 and version ve300 are defaults, since nothing here sets them.
    EXPECT_EQ(motor.Configuracoes().Geral().VersaoDF, TVersaoMDFe::ve300);
}

TEST(TConfiguracoesMDFe, PacoteDeBibliotecasEEnvioAoSSL) {
    TMotorMDFe motor;
    auto& g = motor.Configuracoes().Geral();
    struct Caso {
        TSSLLib lib;
        TSSLCryptLib crypt;
        TSSLHttpLib http;
        TSSLXmlSignLib xs;
        const char* classeCrypt;
    };
    const Caso casos[] = {
        {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2, "TDFeOpenSSL"},
        {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom, "TDFeOpenSSL"},
        {TSSLLib::libCapicomIndy, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom, "TDFeOpenSSL"},
        {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2, "TDFeOpenSSL"},
        {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone, "TDFeSSLCryptClass"},
    };
    // Each SSLLib preset fixes the three sub-libraries and is mirrored on SSL(). Only libNone
    // switches the crypt class to TDFeSSLCryptClass; every other preset in the table keeps
    // TDFeOpenSSL.
    for (const auto& c : casos) {
        g.SetSSLLib(c.lib);
        EXPECT_EQ(g.SSLLib(), c.lib);
        EXPECT_EQ(g.SSLCryptLib(), c.crypt);
        EXPECT_EQ(g.SSLHttpLib(), c.http);
        EXPECT_EQ(g.SSLXmlSignLib(), c.xs);
        EXPECT_EQ(motor.SSL().SSLCryptLib(), c.crypt);
        EXPECT_EQ(motor.SSL().SSLHttpLib(), c.http);
        EXPECT_EQ(motor.SSL().SSLXmlSignLib(), c.xs);
        EXPECT_EQ(motor.SSL().SSLCryptClass().NomeClasse(), c.classeCrypt);
    }
    g.SetSSLLib(TSSLLib::libCapicom);
    // SSLLib is derived from the combination of sub-libraries. Moving the HTTP library off the
    // libCapicom preset makes it read libCustom, and restoring httpWinINet matches the preset
    // again, so it reads libCapicom.
    g.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
    g.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCapicom);

    auto& ws = motor.Configuracoes().WebServices();
    // These transport settings are copied field by field onto SSL(); the password is read back
    // through ProxyPass() while the rest are plain fields.
    ws.SetTimeOut(18000);
    ws.SetTimeOutPorThread(true);
    ws.SetProxyHost("proxy.local");
    ws.SetProxyPort("8080");
    ws.SetProxyUser("u");
    ws.SetProxyPass("p");
    ws.SetSSLType(TSSLType::LT_TLSv1_2);
    EXPECT_EQ(motor.SSL().TimeOut, 18000);
    EXPECT_TRUE(motor.SSL().TimeOutPorThread);
    EXPECT_EQ(motor.SSL().ProxyHost, "proxy.local");
    EXPECT_EQ(motor.SSL().ProxyPort, "8080");
    EXPECT_EQ(motor.SSL().ProxyUser, "u");
    EXPECT_EQ(motor.SSL().ProxyPass(), "p");
    EXPECT_EQ(motor.SSL().SSLType, TSSLType::LT_TLSv1_2);
    // The MDFe namespace is set on SSL() without any setter in this test.
    EXPECT_EQ(motor.SSL().NameSpaceURI, "http://www.portalfiscal.inf.br/mdfe");
}

namespace {

// The application's file settings, under a fresh program folder.
void ConfigurarComoAplicacao(TMotorMDFe& motor, const fs::path& programa) {
    auto& a = motor.Configuracoes().Arquivos();
    a.AdicionarLiteral = true;
    a.EmissaoPathMDFe = true;
    // The setter is used rather than a field because month separation is coupled with day
    // separation.
    a.SetSepararPorMes(true);
    a.SepararPorCNPJ = true;
    a.SepararPorModelo = true;
    a.Salvar = true;
    a.PathMDFe = (programa / "MDFe" / "DOCUMENTOS" / "ARQUIVOS").string();
    // Events share the MDFe base folder, so they land in an Evento subfolder of the same CNPJ and
    // month tree.
    a.PathEvento = a.PathMDFe;
    a.SetPathSalvar((programa / "MDFe" / "DOCUMENTOS" / "TMP").string());
    a.SetPathSchemas((programa / "Schemas").string());
}

} // namespace

TEST(TArquivosConf, PastasComAsConfiguracoesDaAplicacao) {
    TempProgramFolder programa;
    TMotorMDFe motor;
    ConfigurarComoAplicacao(motor, programa.path());
    auto& a = motor.Configuracoes().Arquivos();
    const auto marco = DateTime::fromParts(2024, 3, 15, 10, 20);
    // Expected tree: the base folder, then the CNPJ with its punctuation stripped, then MDFe, then
    // 202403 for March 2024 because month separation is on.
    const fs::path base = programa.path() / "MDFe" / "DOCUMENTOS" / "ARQUIVOS" / "11222333000181" / "MDFe" / "202403";

    // The formatted CNPJ "11.222.333/0001-81" reduces to its 14 digits. The literal MDFe is
    // appended because AdicionarLiteral is set, and the folder exists afterwards, so GetPathMDFe
    // creates it.
    const std::string mdfe = a.GetPathMDFe(marco, "11.222.333/0001-81");
    EXPECT_EQ(mdfe, (base / "MDFe").string());
    EXPECT_TRUE(fs::is_directory(mdfe));
    // Each event type gets its own named folder under Evento; the empty third argument leaves the
    // CNPJ-derived tree as above.
    EXPECT_EQ(a.GetPathEvento(TpcnTpEvento::teCancelamento, "11222333000181", "", marco),
              (base / "Evento" / "Cancelamento").string());
    EXPECT_EQ(a.GetPathEvento(TpcnTpEvento::teEncerramento, "11222333000181", "", marco),
              (base / "Evento" / "Encerramento").string());

    // The literal is not repeated when the base folder already ends with it.
    TMotorMDFe outro;
    outro.Configuracoes().Arquivos().AdicionarLiteral = true;
    const std::string jaTem = (programa.path() / "x" / "MDFe").string();
    EXPECT_EQ(outro.Configuracoes().Arquivos().GetPath(jaTem, "MDFe"), jaTem);
    // A trailing separator is kept as given and still counts as already ending with the literal.
    EXPECT_EQ(outro.Configuracoes().Arquivos().GetPath(jaTem + "/", "MDFe"), jaTem + "/");
}

TEST(TArquivosConf, PastasDeDataECnpjDoCertificado) {
    TempProgramFolder programa;
    const auto dia = DateTime::fromParts(2024, 3, 5);
    struct Caso {
        bool ano, mes, dia;
        const char* esperado;
    };
    // A year folder splits the month: the month alone gives 202403, but year plus month gives
    // 2024/03. Day 5 is zero-padded to 05 under whichever month folder applies.
    for (const auto& c : {Caso{true, false, false, "/2024"}, Caso{false, true, false, "/202403"},
                          Caso{true, true, false, "/2024/03"}, Caso{false, true, true, "/202403/05"},
                          Caso{true, true, true, "/2024/03/05"}}) {
        TMotorMDFe motor;
        auto& a = motor.Configuracoes().Arquivos();
        a.SepararPorAno = c.ano;
        a.SetSepararPorMes(c.mes);
        a.SetSepararPorDia(c.dia);
        EXPECT_EQ(a.GetPath(programa.path().string(), "", "", "", dia), programa.path().string() + c.esperado);
    }
    // No CNPJ given: the certificate's.
    TMotorMDFe motor;
    // The library is set before the PFX and password, so the certificate is loaded under that
    // library.
    motor.Configuracoes().Geral().SetSSLLib(TSSLLib::libCapicom);
    motor.Configuracoes().Certificados().SetArquivoPFX(Certificados().empresaPfx.string());
    motor.Configuracoes().Certificados().SetSenha(Certificados().senha);
    auto& a = motor.Configuracoes().Arquivos();
    a.SepararPorCNPJ = true;
    a.SepararPorIE = true;
    // With the CNPJ argument empty, the CNPJ folder comes from the loaded certificate. The IE
    // "123.456-78" is reduced to its digits, 12345678, and placed after it.
    EXPECT_EQ(a.GetPath(programa.path().string(), "", "", "123.456-78"),
              programa.path().string() + "/11222333000181/12345678");
}

TEST(TMotorMDFe, NomesDeSchemaPorServicoEModal) {
    TempProgramFolder programa;
    programa.installSchemas();
    TMotorMDFe motor;
    motor.Configuracoes().Arquivos().SetPathSchemas((programa.path() / "Schemas").string());
    const std::string pasta = (programa.path() / "Schemas").string() + "/";

    struct Caso {
        TLayOutMDFe layout;
        const char* schema;
        const char* arquivo;
    };
    const Caso casos[] = {
        {TLayOutMDFe::LayMDFeRecepcao, "MDFe", "mdfe_v3.00.xsd"},
        {TLayOutMDFe::LayMDFeRecepcaoSinc, "MDFe", "mdfe_v3.00.xsd"},
        {TLayOutMDFe::LayMDFeRetRecepcao, "consReciMDFe", "consReciMDFe_v3.00.xsd"},
        {TLayOutMDFe::LayMDFeConsulta, "consSitMDFe", "consSitMDFe_v3.00.xsd"},
        {TLayOutMDFe::LayMDFeStatusServico, "consStatServMDFe", "consStatServMDFe_v3.00.xsd"},
        {TLayOutMDFe::LayMDFeEvento, "EventoMDFe", "eventoMDFe_v3.00.xsd"},
        {TLayOutMDFe::LayMDFeConsNaoEnc, "consMDFeNaoEnc", "consMDFeNaoEnc_v3.00.xsd"},
    };
    // Each layout maps through its service to a schema name. The file name is that schema with the
    // version formatted as _v3.00 under the schemas folder; the Evento layout's file begins with a
    // lowercase e.
    for (const auto& c : casos) {
        EXPECT_EQ(motor.SchemaDoServico(LayOutToServico(c.layout)), c.schema);
        EXPECT_EQ(motor.GerarNomeArqSchema(c.layout, 3.00), pasta + c.arquivo) << c.schema;
    }
    // An unknown service yields an empty name rather than an exception.
    EXPECT_EQ(motor.SchemaDoServico("ServicoQualquer"), "");

    const std::string rodo = "<MDFe><infModal versaoModal=\"3.00\"><rodo><veicTracao/></rodo></infModal></MDFe>";
    // The modal schema is chosen from the tag inside infModal. Passing version 0 gives an empty
    // name here.
    EXPECT_EQ(motor.GerarNomeArqSchemaModal(rodo, 3.00), pasta + "mdfeModalRodoviario_v3.00.xsd");
    EXPECT_EQ(motor.GerarNomeArqSchemaModal(rodo, 0), "");
    EXPECT_EQ(motor.GerarNomeArqSchemaEvento(TSchemaMDFe::schevEncMDFe, 3.00), pasta + "evEncMDFe_v3.00.xsd");
    struct CasoModal {
        const char* interior;
        TSchemaMDFe schema;
    };
    for (const auto& c : {CasoModal{"<rodo>", TSchemaMDFe::schmdfeModalRodoviario},
                          CasoModal{"<aereo>", TSchemaMDFe::schmdfeModalAereo},
                          CasoModal{"<aquav>", TSchemaMDFe::schmdfeModalAquaviario},
                          CasoModal{"<ferrov>", TSchemaMDFe::schmdfeModalFerroviario},
                          CasoModal{"<outro>", TSchemaMDFe::schErro}}) {
        // Only the four known modal tags map to a schema; any other inner tag gives schErro.
        EXPECT_EQ(motor.IdentificaSchemaModal(std::string("<infModal>") + c.interior + "</infModal>"), c.schema);
    }
    EXPECT_EQ(motor.IdentificaSchema("<MDFe><infMDFe/></MDFe>"), TSchemaMDFe::schMDFe);
    // Blanks around the tpEvento value do not stop it from being recognized.
    EXPECT_EQ(motor.IdentificaSchema("<eventoMDFe><infEvento><tpEvento> 110111 </tpEvento></infEvento></eventoMDFe>"),
              TSchemaMDFe::schevCancMDFe);
    EXPECT_EQ(motor.IdentificaSchema("<eventoMDFe><infEvento><tpEvento>110112</tpEvento></infEvento></eventoMDFe>"),
              TSchemaMDFe::schevEncMDFe);
    EXPECT_EQ(motor.IdentificaSchema("<eventoMDFe><infEvento><tpEvento>110114</tpEvento></infEvento></eventoMDFe>"),
              TSchemaMDFe::schevIncCondutorMDFe);
}

TEST(TMotorMDFe, LocalizarSchemaPorVersao) {
    TempProgramFolder programa;
    const fs::path pasta = programa.path() / "xsd";
    fs::create_directories(pasta);
    for (const char* nome : {"mdfe_v1.00.xsd", "MDFe_v3.00.xsd", "outro_v2.00.xsd", "leia.txt"}) {
        // Only names matching the requested schema count. outro_v2.00.xsd and leia.txt are
        // ignored, and the match on MDFe versus mdfe is case-insensitive.
        std::ofstream(pasta / nome) << "<x/>";
    }
    TMotorMDFe motor;
    motor.Configuracoes().Arquivos().SetPathSchemas(pasta.string());
    double versao = 3.10;
    // A request for 3.10 picks the 3.00 file over 1.00 and writes 3.00 back through the reference
    // argument.
    EXPECT_EQ(motor.LocalizarArquivoSchema("MDFe", versao), pasta.string() + "/MDFe_v3.00.xsd");
    EXPECT_DOUBLE_EQ(versao, 3.00);
    versao = 1.00;
    EXPECT_EQ(motor.LocalizarArquivoSchema("MDFe", versao), pasta.string() + "/mdfe_v1.00.xsd");
    versao = 0.50;
    // With no file at or below 0.50 the result is empty and the version is reset to 0. An empty
    // schema name also yields an empty result.
    EXPECT_EQ(motor.LocalizarArquivoSchema("MDFe", versao), "");
    EXPECT_DOUBLE_EQ(versao, 0);
    versao = 3.0;
    EXPECT_EQ(motor.LocalizarArquivoSchema("", versao), "");

    const fs::path vazia = programa.path() / "vazia";
    fs::create_directories(vazia);
    motor.Configuracoes().Arquivos().SetPathSchemas(vazia.string());
    try {
        // A folder with no schema files at all throws instead of returning empty; the message ends
        // with the folder and a trailing slash.
        motor.LocalizarArquivoSchema("MDFe", versao);
        FAIL();
    } catch (const EMotorDFeException& e) {
        EXPECT_EQ(std::string(e.what()), "Nenhum arquivo de Schema encontrado na pasta: \r\n" + vazia.string() + "/");
    }
}

TEST(TMotorMDFe, ClassesDeCStat) {
    struct Caso {
        int cStat;
        bool confirmado, processado, cancelado;
    };
    // Per the table, 100 and 150 are confirmed and processed; 110, 301 and 302 are processed only;
    // 101, 151 and 155 are cancelled only; 135 and 0 fall in none of the three classes.
    for (const auto& c : {Caso{100, true, true, false}, Caso{150, true, true, false}, Caso{110, false, true, false},
                          Caso{301, false, true, false}, Caso{302, false, true, false}, Caso{101, false, false, true},
                          Caso{151, false, false, true}, Caso{155, false, false, true}, Caso{135, false, false, false},
                          Caso{0, false, false, false}}) {
        EXPECT_EQ(TMotorMDFe::cStatConfirmado(c.cStat), c.confirmado) << c.cStat;
        EXPECT_EQ(TMotorMDFe::cStatProcessado(c.cStat), c.processado) << c.cStat;
        EXPECT_EQ(TMotorMDFe::cStatCancelado(c.cStat), c.cancelado) << c.cStat;
    }
}

TEST(TMotorMDFe, SequenciaDeStatusTerminaEmIdleMesmoComErro) {
    TMotorMDFe motor;
    std::vector<TStatusMotorMDFe> vistos;
    motor.OnStatusChange = [&](TMotorDFe& m) { vistos.push_back(static_cast<TMotorMDFe&>(m).Status()); };
    motor.SetStatus(TStatusMotorMDFe::stMDFeIdle); // same value: no notification
    // ComStatus reports the new status, runs the function, then reports idle. The next call shows
    // it returns to idle even when the function throws, and the exception still reaches the
    // caller.
    motor.ComStatus(TStatusMotorMDFe::stMDFeConsulta, [] {});
    EXPECT_THROW(motor.ComStatus(TStatusMotorMDFe::stMDFeEvento, [&] { motor.GerarException("falhou"); }),
                 EMotorDFeException);
    EXPECT_EQ(vistos, (std::vector<TStatusMotorMDFe>{TStatusMotorMDFe::stMDFeConsulta, TStatusMotorMDFe::stMDFeIdle,
                                                      TStatusMotorMDFe::stMDFeEvento, TStatusMotorMDFe::stMDFeIdle}));
    // Printing an event on this bare motor throws EMotorDFeException.
    EXPECT_THROW(motor.ImprimirEvento(), EMotorDFeException);
}

TEST(TMotorDFe, GravarEmUtf8ComDeclaracaoEErrosPeloLog) {
    TempProgramFolder programa;
    TMotorMDFe motor;
    motor.Configuracoes().Arquivos().SetPathSalvar((programa.path() / "tmp").string());
    // A bare file name goes under PathSalvar. Each <-> sequence is removed, and a UTF-8
    // declaration is put in front when there is none.
    ASSERT_TRUE(motor.Gravar("a.xml", "<a><-><->ção</a>"));
    EXPECT_EQ(ReadFile(programa.path() / "tmp" / "a.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ção</a>");
    // A folder that did not exist is created. A declaration naming another encoding is replaced by
    // the UTF-8 one.
    ASSERT_TRUE(motor.Gravar((programa.path() / "b" / "b.xml").string(),
                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><b/>"));
    EXPECT_EQ(ReadFile(programa.path() / "b" / "b.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>");
    // The third argument supplies the folder. A lowercase utf-8 declaration is already UTF-8, so
    // it is kept as written.
    ASSERT_TRUE(motor.Gravar("c.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><c/>", (programa.path() / "c").string()));
    EXPECT_EQ(ReadFile(programa.path() / "c" / "c.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?><c/>");
    // A byte-order mark in front (as some servers answer) does not hide the declaration.
    for (const std::string texto : {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><d/>", "\xEF\xBB\xBF<d/>"}) {
        ASSERT_TRUE(motor.Gravar("d.xml", texto));
        EXPECT_EQ(ReadFile(programa.path() / "tmp" / "d.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d/>");
    }

    try {
        // A path ending in a separator has no file name and throws while no log handler is set.
        motor.Gravar((programa.path() / "pasta/").string(), "<a/>");
        FAIL();
    } catch (const EMotorDFeException& e) {
        EXPECT_STREQ(e.what(), "Erro ao salvar.\r\nNome de arquivo não informado");
    }
    std::string log;
    motor.OnGerarLog = [&](const std::string& msg, bool& tratado) {
        log = msg;
        tratado = true;
    };
    // Once OnGerarLog marks the message as handled, Gravar returns false instead of throwing, and
    // the handler receives the message prefixed with ERRO: .
    EXPECT_FALSE(motor.Gravar((programa.path() / "pasta/").string(), "<a/>"));
    EXPECT_EQ(log, "ERRO: Erro ao salvar.\r\nNome de arquivo não informado");
}

namespace {
// Replaces the URL lookup so the tests can see which UF, environment integer and key were asked
// for, and get fixed URLs back.
class MotorComDiretorio : public TMotorMDFe {
public:
    std::string LerURLDeParams(const std::string& uf, TpcnTipoAmbiente amb, const std::string& chave) override {
        lido = uf + "/" + std::to_string(static_cast<int>(amb)) + "/" + chave;
        return chave == "URL-QRCode" ? "https://sefaz.exemplo/mdfe/qrCode" : "https://sefaz.exemplo/consulta";
    }
    std::string lido;
};
} // namespace

TEST(TMotorMDFe, EnderecosDoQRCodeEDaConsulta) {
    MotorComDiretorio motor;
    const std::string chave = "3524 0311 2223 3300 0181 5800 1000 0001 2311 0000 0010";
    EXPECT_EQ(motor.GetURLQRCode(35, TpcnTipoAmbiente::taHomologacao, 3.0, chave, TpcnTipoEmissao::teNormal),
              "https://sefaz.exemplo/mdfe/qrCode?chMDFe=35240311222333000181580010000001231100000010&tpAmb=2");
    EXPECT_EQ(motor.lido, "SP/1/URL-QRCode");
    // The query URL uses key URL-ConsultaMDFe. Code 31 is looked up as MG, and taProducao casts to
    // 0.
    EXPECT_EQ(motor.GetURLConsulta(31, TpcnTipoAmbiente::taProducao, 3.0), "https://sefaz.exemplo/consulta");
    EXPECT_EQ(motor.lido, "MG/0/URL-ConsultaMDFe");

    motor.Configuracoes().Geral().SetSSLLib(TSSLLib::libCapicom);
    motor.Configuracoes().Certificados().SetArquivoPFX(Certificados().empresaPfx.string());
    motor.Configuracoes().Certificados().SetSenha(Certificados().senha);
    // In contingency, once a certificate is loaded, the URL gains a sign parameter after tpAmb=1,
    // for production.
    const std::string url =
        motor.GetURLQRCode(35, TpcnTipoAmbiente::taProducao, 3.0, chave, TpcnTipoEmissao::teContingencia);
    const auto p = url.find("&sign=");
    ASSERT_NE(p, std::string::npos);
    EXPECT_NE(url.find("&tpAmb=1&sign="), std::string::npos);
    std::string assinatura;
    // The signature is Base64 text after the six characters of &sign=. It must verify as a SHA-1
    // signature of the key digits under the same certificate.
    ASSERT_TRUE(varmet::engine::detail::DecodificarBase64(url.substr(p + 6), assinatura));
    EXPECT_TRUE(motor.SSL().ValidarHash("35240311222333000181580010000001231100000010", TSSLDgst::dgstSHA1,
                                        assinatura, true));
}
