// varmet-cli servicos url UF AMBIENTE SERVICO [VERSAO]: the address and version in effect of a
// service, or the value of a page key such as URL-QRCode, in the service directory the program
// uses (the file MotorMDFeServicos.ini next to it, else the one it carries).

#include "Comando.h"

#include "engine/MotorMDFe.h"

#include <exception>
#include <ostream>

namespace {

using namespace varmet::engine;
using varmet::mdfe::TpcnTipoAmbiente;

int uso(varmet::cli::Contexto& ctx) {
    ctx.err << "uso: varmet-cli servicos url UF AMBIENTE SERVICO [VERSAO]\n"
               "     AMBIENTE 1 = produção, 2 = homologação; VERSAO padrão 3.00\n";
    return 2;
}

int url(varmet::cli::Contexto& ctx) {
    const auto& a = ctx.args;
    if (a.size() < 3 || a.size() > 4 || (a[1] != "1" && a[1] != "2")) {
        return uso(ctx);
    }
    TMotorMDFe motor;
    double versao = 3.00;
    if (a.size() == 4) {
        versao = motor.TextoParaVersaoSchema(a[3]);
        if (versao == 0 && a[3].find_first_not_of("0.,") != std::string::npos) {
            return uso(ctx);
        }
    }
    const auto ambiente = a[1] == "1" ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
    std::string endereco, wsdl, soapAction;
    try {
        motor.LerServicoDeParams(motor.GetNomeModeloDFe(), a[0], ambiente, a[2], versao, endereco, wsdl, soapAction);
    } catch (const std::exception& e) {
        ctx.out << e.what() << '\n';
        return 1;
    }
    ctx.out << "URL: " << endereco << '\n' << "Versão: " << motor.VersaoSchemaParaTexto(versao) << '\n';
    return 0;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"servicos", "url"},
     "servicos url UF AMBIENTE SERVICO [VERSAO]   endereço e versão de um serviço no diretório de serviços", url});

} // namespace
