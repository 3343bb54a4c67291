/*
 * Builds the MDF-e engine on the model-independent base: it owns the manifests, the event batch
 * and the service objects. It maps services and modals to schema files and builds the public query
 * and QR code addresses. The send, query and event operations check what is loaded, fill defaults
 * from the manifests and configuration, and call the matching service. A failed call becomes
 * GerarException with the service's message. The printed companion is linked both ways through
 * SetDAMDFE and unlinked on destruction; event printing and event e-mail depend on it.
 */
#include "engine/MotorMDFe.h"

#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"

#include "engine/ssl/detail/Documentos.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/InfEvento.h"
#include "mdfe/MarcasXml.h"
#include "mdfe/TextoXml.h"
#include "mdfe/UF.h"

namespace varmet::engine {

using mdfe::TSchemaMDFe;

// The base receives the MDF-e configuration type through the factory. The services are created
// last, after the manifests and event batch they work on.
TMotorMDFe::TMotorMDFe()
    : TMotorDFe([](TMotorDFe* dono) { return std::make_unique<TConfiguracoesMDFe>(dono); }) {
    SSL().NameSpaceURI = kNameSpaceMDFe;
    manifestos_ = std::make_unique<TManifestos>(this);
    eventoMDFe_ = std::make_unique<mdfe::TEventoMDFe>();
    webServices_ = std::make_unique<TWebServices>(*this);
}

TMotorMDFe::~TMotorMDFe() {
    // The services reach the manifests while they clear: they go first.
    webServices_.reset();
    if (damdfe_ != nullptr) {
        // Leaves the component without a pointer to the destroyed engine.
        damdfe_->DefinirMotor(nullptr);
    }
}

void TMotorMDFe::SetStatus(mdfe::TStatusMotorMDFe status) {
    if (status == status_) {
        return;
    }
    // Stored before notifying, so the handler reads the new status; an equal status raises no
    // event.
    status_ = status;
    if (OnStatusChange) {
        OnStatusChange(*this);
    }
}

void TMotorMDFe::SetDAMDFE(TDAMDFeClass* damdfe) {
    if (damdfe == damdfe_) {
        return;
    }
    // The old component is unlinked only while it still points to this engine.
    if (damdfe_ != nullptr && damdfe_->MotorMDFe() == this) {
        damdfe_->DefinirMotor(nullptr);
    }
    // A component serves one engine: another engine holding it lets it go.
    if (damdfe != nullptr && damdfe->MotorMDFe() != nullptr && damdfe->MotorMDFe() != this) {
        // In that call the other engine finds the component pointing to itself and unlinks it. The
        // component then has no engine when it is linked here, and passing null ends the
        // recursion.
        damdfe->MotorMDFe()->SetDAMDFE(nullptr);
    }
    damdfe_ = damdfe;
    if (damdfe_ != nullptr) {
        damdfe_->DefinirMotor(this);
    }
}

std::string TMotorMDFe::SchemaDoServico(const std::string& nomeServico) const {
    bool ok = false;
    // A service without a layout gives an empty name, which LerServicoDeParams reads as "no
    // schema".
    const auto layout = mdfe::ServicoToLayOut(nomeServico, ok);
    if (!ok) {
        return {};
    }
    return mdfe::SchemaName(mdfe::LayOutToSchema(layout));
}

std::string TMotorMDFe::GerarNomeArqSchema(mdfe::TLayOutMDFe layout, double versaoServico) {
    const std::string nome = SchemaDoServico(mdfe::LayOutToServico(layout));
    if (nome.empty()) {
        return {};
    }
    // versaoServico is a local copy. Only the file name found comes back; the version
    // LocalizarArquivoSchema settles on is discarded.
    return LocalizarArquivoSchema(nome, versaoServico);
}

std::string TMotorMDFe::GerarNomeArqSchemaModal(const std::string& xml, double versaoServico) {
    return NomeArqSchemaModal(IdentificaSchemaModal(xml), versaoServico);
}

std::string TMotorMDFe::NomeArqSchemaModal(TSchemaMDFe schema, double versaoServico) {
    // Version 0 gives no name. Otherwise the name is built directly, e.g. PathSchemas + schema
    // name + "_v" + "3.00" + ".xsd", with no check that the file exists and no fallback to a lower
    // version.
    if (versaoServico == 0) {
        return {};
    }
    return Configuracoes().Arquivos().PathSchemas() + mdfe::SchemaName(schema) + kSeparadorVersao +
           VersaoSchemaParaTexto(versaoServico) + ".xsd";
}

std::string TMotorMDFe::GerarNomeArqSchemaEvento(TSchemaMDFe schema, double versaoServico) {
    // Same construction as the modal schema names, for an event's schema.
    if (versaoServico == 0) {
        return {};
    }
    return Configuracoes().Arquivos().PathSchemas() + mdfe::SchemaName(schema) + kSeparadorVersao +
           VersaoSchemaParaTexto(versaoServico) + ".xsd";
}

TSchemaMDFe TMotorMDFe::IdentificaSchemaModal(const std::string& xml) const {
    // The first element inside infModal, by its name: prefix, attributes and namespace
    // declarations do not count.
    const auto infModal = mdfe::LocalizarElemento(xml, "infModal");
    if (!infModal) {
        return TSchemaMDFe::schErro;
    }
    // Cutting the text at the end of infModal's content keeps the scan from reaching elements
    // after it.
    const std::string_view conteudo =
        std::string_view(xml).substr(0, infModal->fimConteudo);
    mdfe::VarredorMarcas v(conteudo, infModal->inicioConteudo);
    const auto modal = v.Proxima();
    // No element, or a closing tag first (an empty infModal), is an error.
    if (!modal || modal->fechamento) {
        return TSchemaMDFe::schErro;
    }
    return SchemaDoModal(std::string(mdfe::NomeLocal(modal->nome)));
}

TSchemaMDFe TMotorMDFe::SchemaDoModal(const std::string& nome) {
    if (nome == "rodo") return TSchemaMDFe::schmdfeModalRodoviario;
    if (nome == "aereo") return TSchemaMDFe::schmdfeModalAereo;
    if (nome == "aquav") return TSchemaMDFe::schmdfeModalAquaviario;
    if (nome == "ferrov") return TSchemaMDFe::schmdfeModalFerroviario;
    return TSchemaMDFe::schErro;
}

TSchemaMDFe TMotorMDFe::IdentificaSchema(const std::string& texto) const {
    const std::string xml = mdfe::TemPrefixos(texto) ? mdfe::SemPrefixos(texto) : texto;
    // Prefixes are removed so the plain searches match. A text with infMDFe, or without infEvento,
    // counts as a manifest.
    if (xml.find("<infMDFe") != std::string::npos || xml.find("<infEvento") == std::string::npos) {
        return TSchemaMDFe::schMDFe;
    }
    const auto ini = xml.find("<tpEvento>");
    const auto fim = xml.find("</tpEvento>");
    std::string codigo;
    if (ini != std::string::npos && fim != std::string::npos && fim > ini) {
        // 10 is the length of "<tpEvento>"; the code is then trimmed of whitespace.
        codigo = xml.substr(ini + 10, fim - ini - 10);
        const auto a = codigo.find_first_not_of(" \t\r\n");
        codigo = a == std::string::npos ? "" : codigo.substr(a, codigo.find_last_not_of(" \t\r\n") - a + 1);
    }
    // Each kind's own detail schema; the driver inclusion's for kinds without one.
    const auto schema = mdfe::SchemaDetalheEvento(mdfe::TpEventoMDFeFromCode(codigo));
    return schema == TSchemaMDFe::schErro ? TSchemaMDFe::schevIncCondutorMDFe : schema;
}

void TMotorMDFe::LerServicoDeParams(mdfe::TLayOutMDFe layout, double& versao, std::string& url) {
    auto& c = Configuracoes();
    // The caller's versao is overwritten with the configured document version before the lookup.
    versao = mdfe::VersaoToDouble(c.Geral().VersaoDF);
    std::string servico, soapAction;
    LerServicoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente,
                       mdfe::LayOutToServico(layout), versao, url, servico, soapAction);
}

std::string TMotorMDFe::LerVersaoDeParams(mdfe::TLayOutMDFe layout) {
    double versao = 0;
    std::string url;
    LerServicoDeParams(layout, versao, url);
    // The text of the version in effect after the lookup, schema file first.
    return VersaoSchemaParaTexto(versao);
}

std::string TMotorMDFe::GetURLConsulta(int cUF, mdfe::TpcnTipoAmbiente ambiente, double) {
    // The version argument is not used; the lookup runs at version 0.
    return LerURLDeParams(mdfe::StateOfCodeExtended(cUF), ambiente, "URL-ConsultaMDFe");
}

std::string TMotorMDFe::GetURLQRCode(int cUF, mdfe::TpcnTipoAmbiente ambiente, double,
                                     const std::string& chaveMDFe, mdfe::TpcnTipoEmissao tipoEmissao) {
    std::string url = LerURLDeParams(mdfe::StateOfCodeExtended(cUF), ambiente, "URL-QRCode");
    if (url.find('?') == std::string::npos) {
        url += "?";
    }
    // Key positions 7-20 may hold letters (alphanumeric CNPJ): they are kept.
    const std::string chave = detail::SomenteAlfanumericos(chaveMDFe);
    url += "chMDFe=" + chave + "&tpAmb=" + (ambiente == mdfe::TpcnTipoAmbiente::taProducao ? "1" : "2");
    // Only contingency issue gets a sign parameter. The certificate is loaded on demand, and the
    // SHA-1 of the key goes as Base64.
    if (tipoEmissao == mdfe::TpcnTipoEmissao::teContingencia) {
        SSL().CarregarCertificadoSeNecessario();
        url += "&sign=" + SSL().CalcHash(chave, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);
    }
    return url;
}

void TMotorMDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                             const std::vector<std::string>& anexos, const std::string* conteudoAnexo,
                             const std::string& nomeArq, const std::vector<std::string>& sReplyTo) {
    ComStatus(mdfe::TStatusMotorMDFe::stMDFeEmail, [&] {
        TMotorDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, conteudoAnexo, nomeArq, sReplyTo);
    });
}

void TMotorMDFe::ImprimirEvento() {
    // When the log handler takes the error, nothing is printed.
    if (damdfe_ == nullptr) {
        GerarException("Componente DAMDFE não associado.");
        return;
    }
    damdfe_->ImprimirEVENTO();
}

void TMotorMDFe::ImprimirEventoPDF() {
    if (damdfe_ == nullptr) {
        GerarException("Componente DAMDFE não associado.");
        return;
    }
    damdfe_->ImprimirEVENTOPDF();
}

bool TMotorMDFe::GravarStream(std::string& stream) {
    auto& evento = EventoMDFe();
    // The XML is generated only when none is stored; an existing text is reused as is. The result
    // is always true.
    if (evento.Gerador.ArquivoFormatoXML.empty()) {
        evento.GerarXML();
    }
    stream = evento.Gerador.ArquivoFormatoXML;
    return true;
}

void TMotorMDFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                   const std::vector<std::string>& sReplyTo,
                                   const std::vector<std::string>& anexos,
                                   const std::vector<std::string>& sCC,
                                   const std::vector<std::string>& sMensagem) {
    if (EventoMDFe().Evento.Empty()) {
        GerarException("ERRO: Nenhum Evento adicionado ao Lote");
        return;
    }
    std::string xml;
    GravarStream(xml);
    const auto& evento = EventoMDFe().Evento[0];
    // A registered event travels with the authority's answer, as the name says.
    if (!evento.RetInfEvento.XML.empty()) {
        xml = evento.RetInfEvento.XML;
    }
    // The PDF is written before attaching. If no DAMDFE is linked and the error is handled, no PDF
    // is attached.
    ImprimirEventoPDF();
    std::vector<std::string> todos = anexos;
    const std::string pdfs = damdfe_ != nullptr ? damdfe_->ArquivoPDF() : std::string();
    // ArquivoPDF may list several files separated by CRLF, each added as an attachment:
    // "a.pdf\r\nb.pdf" gives two. A trailing CRLF adds no empty entry.
    for (std::size_t ini = 0; ini < pdfs.size();) {
        const auto fim = pdfs.find("\r\n", ini);
        todos.push_back(pdfs.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
        ini = fim == std::string::npos ? pdfs.size() : fim + 2;
    }
    // The XML goes as in-memory content, named from the digits of the event Id plus
    // "-procEventoMDFe.xml".
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, todos, &xml,
                mdfe::DigitsOnly(evento.InfEvento.Id) + "-procEventoMDFe.xml", sReplyTo);
}

bool TMotorMDFe::DistribuicaoDFePorChaveMDFe(const std::string&, const std::string&) {
    // Always fails: the service is not offered for MDF-e.
    GerarException("Aguardando a SEFAZ implementar esse recurso já existente para a NF-e.");
    return false;
}

// ---- Operations on the authority's services ----

bool TMotorMDFe::Enviar(const std::string& lote, bool imprimir, bool ASincrono) {
    auto& ws = WebServices();
    // Results of an earlier send are cleared before any check, so a rejected call leaves them
    // empty.
    ws.Enviar.Clear();
    ws.Retorno.Clear();
    const std::size_t n = Manifestos().Count();
    if (n == 0) {
        GerarException("ERRO: Nenhum MDF-e adicionado ao Lote");
        return false;
    }
    if (n > 1) {
        GerarException("ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: " +
                       std::to_string(n));
        return false;
    }
    // Signing comes before validation and sending, since the signed XML is what is validated and
    // sent.
    Manifestos().Assinar();
    Manifestos().Validar();
    const bool resultado = ws.Envia(lote, ASincrono);
    // Only manifests the send confirmed are printed, and only with a DAMDFE linked; Envia's result
    // is returned either way.
    if (imprimir && damdfe_ != nullptr) {
        for (std::size_t i = 0; i < Manifestos().Count(); ++i) {
            if (Manifestos()[i].Confirmado()) {
                Manifestos()[i].Imprimir();
            }
        }
    }
    return resultado;
}

bool TMotorMDFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
    auto& consulta = WebServices().Consulta;
    if (Manifestos().Count() == 0 && AChave.empty()) {
        GerarException("ERRO: Nenhum MDF-e ou Chave Informada!");
        // True is returned even here, when the log handler takes the error.
        return true;
    }
    consulta.ExtrairEventos = AExtrairEventos;
    // With a key, the loaded manifests are dropped and only that key is queried. Otherwise each
    // loaded manifest is queried by its own key.
    if (!AChave.empty()) {
        Manifestos().Clear();
        consulta.SetMDFeChave(AChave);
        consulta.Executar();
        return true;
    }
    for (std::size_t i = 0; i < Manifestos().Count(); ++i) {
        consulta.SetMDFeChave(Manifestos()[i].NumID());
        consulta.Executar();
    }
    return true;
}

bool TMotorMDFe::ConsultarMDFeNaoEnc(const std::string& cnpjCpf) {
    auto& s = WebServices().ConsMDFeNaoEnc;
    s.CNPJCPF = cnpjCpf;
    if (!s.Executar()) {
        GerarException(s.Msg);
        return false;
    }
    return true;
}

bool TMotorMDFe::EnviarEvento(std::int64_t idLote) {
    auto& eventos = EventoMDFe().Evento;
    if (eventos.Empty()) {
        GerarException("ERRO: Nenhum Evento adicionado ao Lote");
        return false;
    }
    if (eventos.Count() > 1) {
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: " +
                       std::to_string(eventos.Count()));
        return false;
    }
    auto& ws = WebServices();
    ws.EnvEvento.idLote = idLote;
    for (auto& item : eventos) {
        auto& ev = item.InfEvento;
        // A missing sequence number defaults to 1, and the environment always comes from the
        // configuration.
        if (ev.nSeqEvento == 0) {
            ev.nSeqEvento = 1;
        }
        ev.tpAmb = Configuracoes().WebServices().Ambiente;
        // With no manifests loaded, the issuer, key and protocol must come from the caller.
        if (Manifestos().Count() == 0) {
            continue;
        }
        Manifesto* m = &Manifestos()[0];
        // An event that names a key must match a loaded manifest, compared by digits and letters.
        // Without a key, the first manifest supplies issuer and key.
        if (!ev.chMDFe.empty()) {
            const std::string chave = mdfe::DigitsAndLetters(ev.chMDFe);
            m = nullptr;
            for (std::size_t i = 0; i < Manifestos().Count() && m == nullptr; ++i) {
                if (Manifestos()[i].NumID() == chave) {
                    m = &Manifestos()[i];
                }
            }
            if (m == nullptr) {
                GerarException("Não existe MDFe com a chave [" + chave + "] carregado");
                return false;
            }
        }
        if (ev.CNPJCPF.empty()) {
            ev.CNPJCPF = m->MDFe().emit.CNPJCPF;
        }
        if (ev.chMDFe.empty()) {
            ev.chMDFe = m->NumID();
        }
        // A cancellation without a protocol takes the manifest's authorization protocol. When that
        // is empty too, it takes the one a query returns.
        if (ev.tpEvento == mdfe::TpcnTpEvento::teCancelamento && ev.detEvento.nProt.empty()) {
            ev.detEvento.nProt = m->MDFe().procMDFe.nProt;
            if (ev.detEvento.nProt.empty()) {
                auto& consulta = ws.Consulta;
                consulta.SetMDFeChave(ev.chMDFe);
                if (!consulta.Executar()) {
                    GerarException(consulta.Msg);
                    return false;
                }
                ev.detEvento.nProt = consulta.Protocolo;
            }
        }
    }
    if (!ws.EnvEvento.Executar()) {
        GerarException(ws.EnvEvento.Msg);
        return false;
    }
    return true;
}

bool TMotorMDFe::Cancelamento(const std::string& AJustificativa, std::int64_t ALote) {
    if (Manifestos().Count() == 0) {
        GerarException("ERRO: Nenhum MDF-e Informado!");
        return false;
    }
    auto& ws = WebServices();
    for (std::size_t i = 0; i < Manifestos().Count(); ++i) {
        auto& m = Manifestos()[i];
        const std::string chave = m.NumID();
        // Each manifest is queried first to obtain its current protocol.
        ws.Consulta.SetMDFeChave(chave);
        if (!ws.Consulta.Executar()) {
            GerarException(ws.Consulta.Msg);
            return false;
        }
        // The batch is rebuilt for each manifest, so every send carries exactly one cancellation
        // event.
        EventoMDFe().Evento.Clear();
        auto& ev = EventoMDFe().Evento.New().InfEvento;
        ev.CNPJCPF = m.MDFe().emit.CNPJCPF;
        // The authority code is the number in the key's first two characters.
        ev.setCOrgao(std::atoi(chave.substr(0, 2).c_str()));
        ev.dhEvento = mdfe::DateTime::now();
        ev.tpEvento = mdfe::TpcnTpEvento::teCancelamento;
        ev.chMDFe = chave;
        // The event version is the configured document version in the "0.00" text form.
        ev.versaoEvento = VersaoSchemaParaTexto(mdfe::VersaoToDouble(Configuracoes().Geral().VersaoDF));
        ev.detEvento.nProt = ws.Consulta.Protocolo;
        ev.detEvento.xJust = AJustificativa;
        try {
            EnviarEvento(ALote);
        } catch (const EMotorDFeException&) {
            // The authority's reason stands for the refusal; a failure before any answer keeps
            // its own message.
            const std::string motivo = ws.EnvEvento.EventoRetorno.xMotivo;
            if (motivo.empty()) {
                throw;
            }
            // Raised again with the reason. When the log handler takes it, the remaining manifests
            // are not cancelled and false is returned.
            GerarException(motivo);
            return false;
        }
    }
    return true;
}

} // namespace varmet::engine
