#include "engine/MotorMDFe.h"

#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"

#include "engine/ssl/detail/Documentos.h"
#include "mdfe/UF.h"

namespace varmet::engine {

using mdfe::TSchemaMDFe;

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
        damdfe_->DefinirMotor(nullptr);
    }
}

void TMotorMDFe::SetStatus(mdfe::TStatusMotorMDFe status) {
    if (status == status_) {
        return;
    }
    status_ = status;
    if (OnStatusChange) {
        OnStatusChange(*this);
    }
}

void TMotorMDFe::SetDAMDFE(TDAMDFeClass* damdfe) {
    if (damdfe == damdfe_) {
        return;
    }
    if (damdfe_ != nullptr && damdfe_->MotorMDFe() == this) {
        damdfe_->DefinirMotor(nullptr);
    }
    // A component serves one engine: another engine holding it lets it go.
    if (damdfe != nullptr && damdfe->MotorMDFe() != nullptr && damdfe->MotorMDFe() != this) {
        damdfe->MotorMDFe()->SetDAMDFE(nullptr);
    }
    damdfe_ = damdfe;
    if (damdfe_ != nullptr) {
        damdfe_->DefinirMotor(this);
    }
}

std::string TMotorMDFe::SchemaDoServico(const std::string& nomeServico) const {
    bool ok = false;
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
    return LocalizarArquivoSchema(nome, versaoServico);
}

std::string TMotorMDFe::GerarNomeArqSchemaModal(const std::string& xml, double versaoServico) {
    if (versaoServico == 0) {
        return {};
    }
    return Configuracoes().Arquivos().PathSchemas() + mdfe::SchemaName(IdentificaSchemaModal(xml)) +
           kSeparadorVersao + VersaoSchemaParaTexto(versaoServico) + ".xsd";
}

std::string TMotorMDFe::GerarNomeArqSchemaEvento(TSchemaMDFe schema, double versaoServico) {
    if (versaoServico == 0) {
        return {};
    }
    return Configuracoes().Arquivos().PathSchemas() + mdfe::SchemaName(schema) + kSeparadorVersao +
           VersaoSchemaParaTexto(versaoServico) + ".xsd";
}

TSchemaMDFe TMotorMDFe::IdentificaSchemaModal(const std::string& xml) const {
    const auto ini = xml.find("<infModal");
    const auto fim = xml.find("</infModal>", ini == std::string::npos ? 0 : ini);
    if (ini == std::string::npos || fim == std::string::npos) {
        return TSchemaMDFe::schErro;
    }
    const std::string trecho = xml.substr(ini, fim - ini);
    if (trecho.find("<rodo>") != std::string::npos) return TSchemaMDFe::schmdfeModalRodoviario;
    if (trecho.find("<aereo>") != std::string::npos) return TSchemaMDFe::schmdfeModalAereo;
    if (trecho.find("<aquav>") != std::string::npos) return TSchemaMDFe::schmdfeModalAquaviario;
    if (trecho.find("<ferrov>") != std::string::npos) return TSchemaMDFe::schmdfeModalFerroviario;
    return TSchemaMDFe::schErro;
}

TSchemaMDFe TMotorMDFe::IdentificaSchema(const std::string& xml) const {
    if (xml.find("<infMDFe") != std::string::npos || xml.find("<infEvento") == std::string::npos) {
        return TSchemaMDFe::schMDFe;
    }
    const auto ini = xml.find("<tpEvento>");
    const auto fim = xml.find("</tpEvento>");
    std::string codigo;
    if (ini != std::string::npos && fim != std::string::npos && fim > ini) {
        codigo = xml.substr(ini + 10, fim - ini - 10);
        const auto a = codigo.find_first_not_of(" \t\r\n");
        codigo = a == std::string::npos ? "" : codigo.substr(a, codigo.find_last_not_of(" \t\r\n") - a + 1);
    }
    switch (mdfe::TpEventoMDFeFromCode(codigo)) {
    case mdfe::TpcnTpEvento::teCancelamento:
        return TSchemaMDFe::schevCancMDFe;
    case mdfe::TpcnTpEvento::teEncerramento:
        return TSchemaMDFe::schevEncMDFe;
    default:
        return TSchemaMDFe::schevIncCondutorMDFe;
    }
}

void TMotorMDFe::LerServicoDeParams(mdfe::TLayOutMDFe layout, double& versao, std::string& url) {
    auto& c = Configuracoes();
    versao = mdfe::VersaoToDouble(c.Geral().VersaoDF);
    std::string servico, soapAction;
    LerServicoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente,
                       mdfe::LayOutToServico(layout), versao, url, servico, soapAction);
}

std::string TMotorMDFe::LerVersaoDeParams(mdfe::TLayOutMDFe layout) {
    double versao = 0;
    std::string url;
    LerServicoDeParams(layout, versao, url);
    return VersaoSchemaParaTexto(versao);
}

std::string TMotorMDFe::GetURLConsulta(int cUF, mdfe::TpcnTipoAmbiente ambiente, double) {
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

bool TMotorMDFe::DistribuicaoDFePorChaveMDFe(const std::string&, const std::string&) {
    GerarException("Aguardando a SEFAZ implementar esse recurso já existente para a NF-e.");
    return false;
}

} // namespace varmet::engine
