#pragma once

// E-mail of one authorised manifest (its XML, optionally its DAMDFE as PDF) through the
// module's engine and mail component: the confirm handler of the e-mail dialog.

#include <string>
#include <vector>

namespace varmet::config {
class Andamento;
}
namespace varmet::mdfe {
class TMDFe;
}
namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgDestinatarioNaoInformado =
    "Destinatário da mensagem não informado.";
inline constexpr const char* kMsgEnviadoComSucessoEmail = "Enviado com sucesso!";
inline constexpr const char* kMsgErroEnviarMDFe = "Ocorreu o seguinte erro ao enviar o MDF-e:";

struct OpcoesEmailMDFe {
    std::string destinatario; // one address, or several separated by ";" or ","
    bool anexarPdf = false;
    bool confirmacaoLeitura = false;
    bool retrato = true; // the DAMDFE has only the portrait layout
};

std::string AssuntoEmailMDFe(const mdfe::TMDFe& mdfe);
// The message's lines (an empty entry is an empty line).
std::vector<std::string> CorpoEmailMDFe(const mdfe::TMDFe& mdfe);

// Configures the engine, checks the recipient (raises kMsgDestinatarioNaoInformado), loads the
// XML and sends, the exchange with the mail server through andamento.executar. Returns true
// after "Enviado com sucesso!"; a failure while sending is shown as an error notice naming the
// server and gives false (the dialog stays open). Other failures raise.
bool EnviarEmailMDFe(data::TdtmMDFE& dtm, const std::string& xmlAutorizado,
                     const OpcoesEmailMDFe& opcoes, config::Andamento& andamento);
bool EnviarEmailMDFe(data::TdtmMDFE& dtm, const std::string& xmlAutorizado,
                     const OpcoesEmailMDFe& opcoes);

} // namespace varmet::lifecycle
