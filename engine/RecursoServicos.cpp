/*
 * Keeps the MDF-e service directory as INI text built into the program and hands it out by name
 * through RecursoDoPrograma. Each state has a production (_P) and a homologation (_H) section
 * whose only key, Usar, names the section that holds the addresses. The two shared sections list
 * one address per service and layout version, keyed as service name, underscore and version,
 * followed by the QR code and query portal addresses, which carry no version. Only version 3.00
 * lists MDFeRecepcaoSinc, so a lookup of MDFeRecepcaoSinc_1.00 finds no key. The compiler joins
 * the three adjacent literals into the one text the view points at.
 */
#include "engine/RecursoServicos.h"

#include "config/IniText.h"

namespace varmet::engine {

namespace {

// The service directory of the MDF-e: every state is served by the national virtual authoriser
// (SVRS). The header of PR homologation carries a trailing blank, as the published directory does;
// section names are trimmed when read.
constexpr std::string_view kMotorMDFeServicos =
    R"INI(; Diretório dos serviços do MDF-e
; Seções MDFe_<UF>_<P|H>: P produção, H homologação; "Usar" indica a seção com os endereços.

[MDFe_AC_P]
Usar=MDFe_SVRS_P

[MDFe_AC_H]
Usar=MDFe_SVRS_H

[MDFe_AL_P]
Usar=MDFe_SVRS_P

[MDFe_AL_H]
Usar=MDFe_SVRS_H

[MDFe_AP_P]
Usar=MDFe_SVRS_P

[MDFe_AP_H]
Usar=MDFe_SVRS_H

[MDFe_AM_P]
Usar=MDFe_SVRS_P

[MDFe_AM_H]
Usar=MDFe_SVRS_H

[MDFe_BA_P]
Usar=MDFe_SVRS_P

[MDFe_BA_H]
Usar=MDFe_SVRS_H

[MDFe_CE_P]
Usar=MDFe_SVRS_P

[MDFe_CE_H]
Usar=MDFe_SVRS_H

[MDFe_DF_P]
Usar=MDFe_SVRS_P

[MDFe_DF_H]
Usar=MDFe_SVRS_H

[MDFe_ES_P]
Usar=MDFe_SVRS_P

[MDFe_ES_H]
Usar=MDFe_SVRS_H

[MDFe_GO_P]
Usar=MDFe_SVRS_P

[MDFe_GO_H]
Usar=MDFe_SVRS_H

[MDFe_MA_P]
Usar=MDFe_SVRS_P

[MDFe_MA_H]
Usar=MDFe_SVRS_H

[MDFe_MG_P]
Usar=MDFe_SVRS_P

[MDFe_MG_H]
Usar=MDFe_SVRS_H

[MDFe_MS_P]
Usar=MDFe_SVRS_P

[MDFe_MS_H]
Usar=MDFe_SVRS_H

[MDFe_MT_P]
Usar=MDFe_SVRS_P

[MDFe_MT_H]
Usar=MDFe_SVRS_H

[MDFe_PA_P]
Usar=MDFe_SVRS_P

[MDFe_PA_H]
Usar=MDFe_SVRS_H

[MDFe_PB_P]
Usar=MDFe_SVRS_P

[MDFe_PB_H]
Usar=MDFe_SVRS_H

[MDFe_PE_P]
Usar=MDFe_SVRS_P

[MDFe_PE_H]
Usar=MDFe_SVRS_H

[MDFe_PI_P]
Usar=MDFe_SVRS_P

[MDFe_PI_H]
Usar=MDFe_SVRS_H

[MDFe_PR_P]
Usar=MDFe_SVRS_P

)INI"
    "[MDFe_PR_H] \n"
    R"INI(Usar=MDFe_SVRS_H

[MDFe_RJ_P]
Usar=MDFe_SVRS_P

[MDFe_RJ_H]
Usar=MDFe_SVRS_H

[MDFe_RN_P]
Usar=MDFe_SVRS_P

[MDFe_RN_H]
Usar=MDFe_SVRS_H

[MDFe_RO_P]
Usar=MDFe_SVRS_P

[MDFe_RO_H]
Usar=MDFe_SVRS_H

[MDFe_RS_P]
Usar=MDFe_SVRS_P

[MDFe_RS_H]
Usar=MDFe_SVRS_H

[MDFe_RR_P]
Usar=MDFe_SVRS_P

[MDFe_RR_H]
Usar=MDFe_SVRS_H

[MDFe_SC_P]
Usar=MDFe_SVRS_P

[MDFe_SC_H]
Usar=MDFe_SVRS_H

[MDFe_SE_P]
Usar=MDFe_SVRS_P

[MDFe_SE_H]
Usar=MDFe_SVRS_H

[MDFe_SP_P]
Usar=MDFe_SVRS_P

[MDFe_SP_H]
Usar=MDFe_SVRS_H

[MDFe_TO_P]
Usar=MDFe_SVRS_P

[MDFe_TO_H]
Usar=MDFe_SVRS_H

[MDFe_SVRS_P]
; Versão 1.00
RecepcaoEvento_1.00=https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx
MDFeRecepcao_1.00=https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcao/MDFeRecepcao.asmx
MDFeRetRecepcao_1.00=https://mdfe.svrs.rs.gov.br/ws/MDFeRetRecepcao/MDFeRetRecepcao.asmx
MDFeConsultaProtocolo_1.00=https://mdfe.svrs.rs.gov.br/ws/MDFeConsulta/MDFeConsulta.asmx
MDFeStatusServico_1.00=https://mdfe.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx
MDFeConsNaoEnc_1.00=https://mdfe.svrs.rs.gov.br/ws/MDFeConsNaoEnc/MDFeConsNaoEnc.asmx
MDFeDistDFeInt_1.00=https://mdfe.svrs.rs.gov.br/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx
; Versão 3.00
RecepcaoEvento_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx
MDFeRecepcao_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcao/MDFeRecepcao.asmx
MDFeRetRecepcao_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeRetRecepcao/MDFeRetRecepcao.asmx
MDFeConsultaProtocolo_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeConsulta/MDFeConsulta.asmx
MDFeStatusServico_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx
MDFeConsNaoEnc_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeConsNaoEnc/MDFeConsNaoEnc.asmx
MDFeDistDFeInt_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx
MDFeRecepcaoSinc_3.00=https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx
URL-QRCode=https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode
URL-ConsultaMDFe=https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta

[MDFe_SVRS_H]
; Versão 1.00
RecepcaoEvento_1.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx
MDFeRecepcao_1.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFerecepcao/MDFeRecepcao.asmx
MDFeRetRecepcao_1.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRetRecepcao/MDFeRetRecepcao.asmx
MDFeConsultaProtocolo_1.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeConsulta/MDFeConsulta.asmx
MDFeStatusServico_1.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx
MDFeConsNaoEnc_1.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeConsNaoEnc/MDFeConsNaoEnc.asmx
MDFeDistDFeInt_1.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx
; Versão 3.00
RecepcaoEvento_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx
MDFeRecepcao_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFerecepcao/MDFeRecepcao.asmx
MDFeRetRecepcao_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRetRecepcao/MDFeRetRecepcao.asmx
MDFeConsultaProtocolo_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeConsulta/MDFeConsulta.asmx
MDFeStatusServico_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx
MDFeConsNaoEnc_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeConsNaoEnc/MDFeConsNaoEnc.asmx
MDFeDistDFeInt_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx
MDFeRecepcaoSinc_3.00=https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx
URL-QRCode=https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode
URL-ConsultaMDFe=https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta
)INI";

} // namespace

// The view points into a constexpr object with static storage duration, so it stays valid for the
// whole run and the caller neither copies nor frees anything.
std::optional<std::string_view> RecursoDoPrograma(std::string_view nome) {
    // Another resource is added by another branch like this one before the final return, each
    // returning its own static text.
    if (config::IniNamesEqual(nome, "MotorMDFeServicos")) {
        // Turning the string_view into an optional copies only the view's pointer and length,
        // never the directory text itself.
        return kMotorMDFeServicos;
    }
    // An unknown name gives nullopt rather than an empty view, so a caller can tell a resource the
    // program doesn't carry apart from an empty text.
    return std::nullopt;
}

} // namespace varmet::engine
