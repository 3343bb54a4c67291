/*
 * Builds an MDF-e engine set up for tests: the test company certificate and CA, São Paulo in the
 * homologation environment, the test schema folder, and saved copies in TMP. Every service URL of
 * both São Paulo sections points at the member HTTPS server's /soap route, whose answers Responder
 * and ResponderEmSequencia choose. The engine's log lines and status changes are collected in log
 * and status for the tests to inspect.
 */
#include "MotorServicosTeste.h"

#include "tests/support/CertificadosTeste.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace varmet::testing {

namespace fs = std::filesystem;

MotorServicosTeste::MotorServicosTeste() {
    auto& c = motor.Configuracoes();
    c.Geral().SetSSLLib(engine::TSSLLib::libCapicom);
    c.Certificados().SetArquivoPFX(Certificados().empresaPfx.string());
    c.Certificados().SetSenha(Certificados().senha);
    c.WebServices().SetArquivoCA(Certificados().ca.string());
    c.WebServices().SetUF("SP");
    c.WebServices().Ambiente = mdfe::TpcnTipoAmbiente::taHomologacao;
    c.Arquivos().SetPathSchemas(VARMET_TEST_SCHEMAS_DIR);
    c.Arquivos().SetPathSalvar(PastaTmp().string());
    c.WebServices().Salvar = true;
    c.Arquivos().PathMDFe = (programa.path() / "ARQUIVOS").string();
    c.Arquivos().PathEvento = (programa.path() / "ARQUIVOS").string();
    std::vector<std::string> params;
    for (const char* secao : {"[MDFe_SP_H]", "[MDFe_SP_P]"}) {
        params.emplace_back(secao);
        for (const char* servico : {"RecepcaoEvento", "MDFeRecepcao", "MDFeRetRecepcao", "MDFeConsultaProtocolo",
                                    "MDFeStatusServico", "MDFeConsNaoEnc", "MDFeDistDFeInt", "MDFeRecepcaoSinc"}) {
            params.push_back(std::string(servico) + "_3.00=" + servidor.url("/soap"));
        }
        params.emplace_back("URL-QRCode=https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode");
        params.emplace_back("URL-ConsultaMDFe=https://dfe-portal.svrs.rs.gov.br/mdfe/consulta");
    }
    c.WebServices().Params = params;
    motor.OnGerarLog = [this](const std::string& msg, bool&) { log.push_back(msg); };
    // The callback's argument is ignored; the status is read from motor itself.
    motor.OnStatusChange = [this](engine::TMotorDFe&) { status.push_back(motor.Status()); };
}

std::vector<std::string> MotorServicosTeste::ArquivosTmp() const {
    std::vector<std::string> nomes;
    if (fs::exists(PastaTmp())) {
        for (const auto& e : fs::directory_iterator(PastaTmp())) {
            nomes.push_back(e.path().filename().string());
        }
    }
    // Sorted so tests can compare the list without depending on directory order; a missing TMP
    // folder gives an empty list.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

void MotorServicosTeste::Responder(const std::string& corpo, int statusHttp) {
    servidor.Responder([corpo, statusHttp](const ServidorHttpsTeste::PedidoSoap&) {
        return ServidorHttpsTeste::RespostaSoap{statusHttp, corpo};
    });
}

void MotorServicosTeste::ResponderEmSequencia(std::vector<std::string> corpos) {
    // The counter sits behind a shared_ptr so every copy of the std::function shares one position.
    // It is atomic because requests may be answered on different server threads. With three
    // bodies, requests get indexes 0, 1, 2, 2, 2 and so on.
    auto proxima = std::make_shared<std::atomic<std::size_t>>(0);
    servidor.Responder([corpos = std::move(corpos), proxima](const ServidorHttpsTeste::PedidoSoap&) {
        const std::size_t i = std::min(proxima->fetch_add(1), corpos.size() - 1);
        return ServidorHttpsTeste::RespostaSoap{200, corpos[i]};
    });
}

} // namespace varmet::testing
