// The manifest data module's engine: its choices before the first set-up, and the status
// callback that drives the wait message.

#include "data/DtmMDFE.h"

#include "config/Dialogos.h"
#include "data/DtmDefault.h"
#include "engine/WebServicesMDFe.h"

namespace varmet::data {

namespace {

// The step the wait message names for a status; nullptr for the statuses it does not show.
const char* MensagemDoStatus(mdfe::TStatusMotorMDFe status) {
    using S = mdfe::TStatusMotorMDFe;
    switch (status) {
    case S::stMDFeStatusServico:
        return "Verificando Status do servico...";
    case S::stMDFeRecepcao:
        return "Enviando dados da MDF-e...";
    case S::stMDFeRetRecepcao:
        return "Recebendo dados da MDF-e...";
    case S::stMDFeConsulta:
        return "Consultando MDF-e...";
    case S::stMDFeRecibo:
        return "Consultando recibo de lote...";
    case S::stMDFeEmail:
        return "Enviando Manifesto Eletrônico por e-mail...";
    case S::stMDFeEvento:
        return "Enviando evento...";
    default:
        return nullptr;
    }
}

// The wait message of a status: the environment, a line break and the step.
std::string TextoEspera(engine::TMotorMDFe& motor, const char* passo) {
    const bool producao =
        motor.Configuracoes().WebServices().Ambiente == mdfe::TpcnTipoAmbiente::taProducao;
    std::string texto = producao ? "Ambiente de Produção" : "Ambiente de Homologação";
    texto += '\r';
    texto += passo;
    return texto;
}

} // namespace

config::Dialogos& TdtmMDFE::dialogos() const {
    return dtmDefault_.dialogos();
}

void TdtmMDFE::prepararMotor() {
    auto& c = MotorMDFe.Configuracoes();
    // The alert format and the "|" line break are the engine's own defaults.
    c.Geral().SetSSLLib(engine::TSSLLib::libCapicom);
    c.WebServices().SetUF("SP");
    c.WebServices().AguardarConsultaRet = 0;
    c.RespTec().IdCSRT = 0;
    MotorMDFe.SetMAIL(&MotorMail);
    MotorMDFe.OnStatusChange = [this](engine::TMotorDFe& sender) { MotorMDFeStatusChange(sender); };
    // The waits between receipt queries keep the screen painting and say which query follows.
    MotorMDFe.WebServices().Retorno.Esperar = [this](unsigned ms) {
        const auto& retorno = MotorMDFe.WebServices().Retorno;
        const std::string passo = std::string(MensagemDoStatus(mdfe::TStatusMotorMDFe::stMDFeRetRecepcao)) +
                                  " (consulta " + std::to_string(retorno.ConsultaAtual()) + " de " +
                                  std::to_string(retorno.ConsultasPrevistas()) + ")";
        dialogos().aguardar(TextoEspera(MotorMDFe, passo.c_str()), static_cast<int>(ms));
    };
    MotorMDFe.SSL().AoAguardar = [this] { MotorMDFeAguardando(); };
    // A token's PIN is asked of the person once, when its key first signs.
    MotorMDFe.SSL().PedirPin = engine::PinPorDialogos(dialogos());
}

void TdtmMDFE::MotorMDFeAguardando() { dialogos().atualizarTela(); }

void TdtmMDFE::MotorMDFeStatusChange(engine::TMotorDFe&) {
    const mdfe::TStatusMotorMDFe status = MotorMDFe.Status();
    if (status == mdfe::TStatusMotorMDFe::stMDFeIdle) {
        dialogos().fecharEspera();
        return;
    }
    if (const char* mensagem = MensagemDoStatus(status))
        dialogos().mostrarEspera(TextoEspera(MotorMDFe, mensagem), 0);
}

} // namespace varmet::data
