#pragma once

#include "engine/DAMDFeClass.h"
#include "engine/MotorDFe.h"
#include "mdfe/EventoMDFe.h"
#include "mdfe/ServicosMDFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace varmet::engine {

class TManifestos;
class TWebServices;

inline constexpr const char* kNameSpaceMDFe = "http://www.portalfiscal.inf.br/mdfe";

// The MDF-e engine: model name "MDFe", its namespace, status, schema naming and classification,
// status-code classes, QR-code and consultation addresses.
class TMotorMDFe : public TMotorDFe {
public:
    TMotorMDFe();
    ~TMotorMDFe() override;

    TConfiguracoesMDFe& Configuracoes() { return static_cast<TConfiguracoesMDFe&>(TMotorDFe::Configuracoes()); }

    mdfe::TStatusMotorMDFe Status() const { return status_; }
    // A different value is stored and OnStatusChange is called; the same value does nothing.
    void SetStatus(mdfe::TStatusMotorMDFe status);

    // The manifests the engine works on.
    TManifestos& Manifestos() { return *manifestos_; }
    // The event batch the event service sends.
    mdfe::TEventoMDFe& EventoMDFe() { return *eventoMDFe_; }
    // The authority's services.
    TWebServices& WebServices() { return *webServices_; }

    TDAMDFeClass* DAMDFE() const { return damdfe_; }
    void SetDAMDFE(TDAMDFeClass* damdfe);

    // Signs, validates and sends the one held manifest, then polls its receipt; prints the
    // confirmed ones when asked and a DAMDFE component is attached. ASincrono asks for the
    // synchronous reception.
    bool Enviar(const std::string& lote, bool imprimir = true, bool ASincrono = false);
    bool Enviar(long long lote, bool imprimir = true, bool ASincrono = false) {
        return Enviar(std::to_string(lote), imprimir, ASincrono);
    }
    // Queries the given key (clearing the held manifests first), or each held manifest by its
    // key; a held manifest is updated in place. Always true: the answer is in the query service.
    bool Consultar(const std::string& AChave = {}, bool AExtrairEventos = false);
    // The issuer's authorised manifests not yet closed; a refusal raises the reason.
    bool ConsultarMDFeNaoEnc(const std::string& cnpjCpf);
    // Sends the one event of EventoMDFe, completed from the held manifest; a refusal raises the
    // reason.
    bool EnviarEvento(std::int64_t idLote);
    // Cancels every held manifest with one event each.
    bool Cancelamento(const std::string& AJustificativa, std::int64_t ALote = 0);

    std::string GetNomeModeloDFe() const override { return "MDFe"; }
    std::string GetNameSpaceURI() const override { return kNameSpaceMDFe; }
    std::string SchemaDoServico(const std::string& nomeServico) const override;

    std::string GerarNomeArqSchema(mdfe::TLayOutMDFe layout, double versaoServico);
    std::string GerarNomeArqSchemaModal(const std::string& xml, double versaoServico);
    // The same for a modal schema already known.
    std::string NomeArqSchemaModal(mdfe::TSchemaMDFe schema, double versaoServico);
    std::string GerarNomeArqSchemaEvento(mdfe::TSchemaMDFe schema, double versaoServico);
    mdfe::TSchemaMDFe IdentificaSchema(const std::string& xml) const;
    mdfe::TSchemaMDFe IdentificaSchemaModal(const std::string& xml) const;
    // The schema of a modal element by its local name ("rodo", …); schErro for other names.
    static mdfe::TSchemaMDFe SchemaDoModal(const std::string& nome);
    mdfe::TSchemaMDFe IdentificaSchemaEvento(const std::string&) const { return mdfe::TSchemaMDFe::schErro; }

    static bool cStatConfirmado(int cStat) { return cStat == 100 || cStat == 150; }
    static bool cStatProcessado(int cStat) {
        return cStat == 100 || cStat == 110 || cStat == 150 || cStat == 301 || cStat == 302;
    }
    static bool cStatCancelado(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

    using TMotorDFe::LerServicoDeParams;
    // Address and version in effect of a service for the configured state and environment,
    // starting from the layout version (Geral.VersaoDF). A service defines its URL with it and its
    // VersaoServico as VersaoSchemaParaTexto(versao).
    void LerServicoDeParams(mdfe::TLayOutMDFe layout, double& versao, std::string& url);
    // The version in effect of a service as "0.00" text.
    std::string LerVersaoDeParams(mdfe::TLayOutMDFe layout);

    std::string GetURLConsulta(int cUF, mdfe::TpcnTipoAmbiente ambiente, double versao);
    std::string GetURLQRCode(int cUF, mdfe::TpcnTipoAmbiente ambiente, double versao,
                             const std::string& chaveMDFe, mdfe::TpcnTipoEmissao tipoEmissao);

    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>& sMensagem = {}, const std::vector<std::string>& sCC = {},
                     const std::vector<std::string>& anexos = {}, const std::string* conteudoAnexo = nullptr,
                     const std::string& nomeArq = {}, const std::vector<std::string>& sReplyTo = {}) override;
    // The event reports of the batch through the DAMDFE component ("Componente DAMDFE não
    // associado." without one).
    void ImprimirEvento();
    void ImprimirEventoPDF();
    // Writes the event batch XML into `stream` (replacing it), generating it first when empty.
    bool GravarStream(std::string& stream);
    // E-mails the batch's event: its XML (the event with the authority's answer once it has one)
    // as the event Id's digits + "-procEventoMDFe.xml", and its PDF with the given attachments.
    void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>& sReplyTo = {},
                           const std::vector<std::string>& anexos = {},
                           const std::vector<std::string>& sCC = {},
                           const std::vector<std::string>& sMensagem = {});

    bool DistribuicaoDFePorChaveMDFe(const std::string& cnpjCpf, const std::string& chave);
    std::string GerarChaveContingencia() const { return {}; }

    // Runs an operation under a status: set on entry, back to idle on the way out (also on error).
    template <class F>
    auto ComStatus(mdfe::TStatusMotorMDFe status, F&& operacao) {
        struct Idle {
            TMotorMDFe& m;
            ~Idle() {
                try {
                    m.SetStatus(mdfe::TStatusMotorMDFe::stMDFeIdle);
                } catch (...) {
                    // A failing status handler must not replace the operation's own outcome.
                }
            }
        } idle{*this};
        SetStatus(status);
        return operacao();
    }

private:
    mdfe::TStatusMotorMDFe status_ = mdfe::TStatusMotorMDFe::stMDFeIdle;
    TDAMDFeClass* damdfe_ = nullptr;
    std::unique_ptr<TManifestos> manifestos_;
    std::unique_ptr<mdfe::TEventoMDFe> eventoMDFe_;
    std::unique_ptr<TWebServices> webServices_;
};

} // namespace varmet::engine
