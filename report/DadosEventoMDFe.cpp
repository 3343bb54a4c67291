/*
 * Turns one MDF-e event, with or without its manifest, into the DadosEventoMDFe texts of the event
 * report. MontarDadosEvento takes the three title lines from TitulosDoEvento, copies the manifest
 * and issuer data through Manifesto when a manifest is given, then fills the event, environment,
 * return and protocol fields and the kind-specific description lines from Descricao.
 */
#include "report/DadosEventoMDFe.h"

#include "mdfe/ChaveAcesso.h"
#include "report/FormatosDAMDFe.h"

namespace varmet::report {

using namespace varmet::mdfe;

namespace {

// Holds pointers to string literals, so copying a Titulos into the report strings is the only
// ownership step.
struct Titulos {
    const char* linha1;
    const char* linha2;
    const char* linha3;
};

// The three title lines of the kinds laid out; false for any other kind.
bool TitulosDoEvento(TpcnTpEvento tipo, Titulos& t) {
    // t is written only on the true branches; the caller starts it as Titulos{}, and its pointers
    // are read only when true is returned.
    switch (tipo) {
    case TpcnTpEvento::teCancelamento:
        t = {"CANCELAMENTO",
             "Não possui valor fiscal, simples representação do Cancelamento indicado abaixo.",
             "CONSULTE A AUTENTICIDADE DO CANCELAMENTO NO SITE DA SEFAZ AUTORIZADORA."};
        return true;
    case TpcnTpEvento::teEncerramento:
        t = {"ENCERRAMENTO",
             "Não possui valor fiscal, simples representação do Encerramento indicado abaixo.",
             "CONSULTE A AUTENTICIDADE DO ENCERRAMENTO NO SITE DA SEFAZ AUTORIZADORA."};
        return true;
    case TpcnTpEvento::teInclusaoCondutor:
        t = {"INCLUSÃO DE CONDUTOR",
             "Não possui valor fiscal, simples representação da Inclusão de Condutor indicada "
             "abaixo.",
             "CONSULTE A AUTENTICIDADE DA INCLUSÃO DE CONDUTOR NO SITE DA SEFAZ AUTORIZADORA."};
        return true;
    case TpcnTpEvento::teInclusaoDFe:
        t = {"INCLUSÃO DE DF-e",
             "Não possui valor fiscal, simples representação da Inclusão de DF-e indicada abaixo.",
             "CONSULTE A AUTENTICIDADE DA INCLUSÃO DE DF-e NO SITE DA SEFAZ AUTORIZADORA."};
        return true;
    case TpcnTpEvento::tePagamentoOperacao:
        t = {"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE",
             "Não possui valor fiscal, simples representação do Pagamento da Operação de "
             "Transporte indicada abaixo.",
             "CONSULTE A AUTENTICIDADE DO PAGAMENTO DA OPERAÇÃO NO SITE DA SEFAZ AUTORIZADORA."};
        return true;
    default:
        return false;
    }
}

// Description band lines per kind; kinds without a case give an empty vector. Labels are padded so
// the colons line up.
std::vector<std::string> Descricao(const TInfEvento& ev) {
    const auto& det = ev.detEvento;
    switch (ev.tpEvento) {
    case TpcnTpEvento::teCancelamento:
        return {"Protocolo do MDFe Cancelado: " + det.nProt,
                "Motivo do Cancelamento     : " + det.xJust};
    case TpcnTpEvento::teEncerramento:
        return {"Protocolo do MDFe Encerrado: " + det.nProt,
                "Data do Encerramento       : " +
                    (det.dtEnc.isNull() ? std::string() : det.dtEnc.format("dd/mm/yyyy")),
                "Código da UF               : " + std::to_string(det.cUF),
                "Código do Município        : " + std::to_string(det.cMun)};
    case TpcnTpEvento::teInclusaoCondutor:
        return {"Dados do Motorista", "CPF : " + det.CPF, "Nome: " + det.xNome};
    case TpcnTpEvento::teInclusaoDFe: {
        // The band holds four lines: the first document stands for the others.
        std::vector<std::string> linhas = {
            "Protocolo do MDFe          : " + det.nProt,
            "Município de Carregamento  : " + std::to_string(det.cMunCarrega) + " - " +
                det.xMunCarrega,
            "NF-e incluídas             : " + std::to_string(det.infDoc.Count())};
        // With three documents the count line says 3 and a fourth line names the first document's
        // key and unloading municipality followed by " e outras"; with one the suffix is dropped,
        // with none only three lines remain.
        if (!det.infDoc.Empty()) {
            const auto& doc = det.infDoc[0];
            linhas.push_back("NF-e " + doc.chNFe + " - descarregamento em " + doc.xMunDescarga +
                             (det.infDoc.Count() > 1 ? " e outras" : ""));
        }
        return linhas;
    }
    case TpcnTpEvento::tePagamentoOperacao:
        return {"Protocolo do MDFe Pago: " + det.nProt};
    default:
        return {};
    }
}

// Fills the manifest and issuer blocks; unlike the DAMDFE header, the street line is always xLgr
// and nro, with no check for "0".
void Manifesto(const TMDFe& m, DadosEventoMDFe& d) {
    auto& dm = d.manifesto;
    dm.modelo = m.Ide.modelo;
    // The series is plain digits here, while the DAMDFE uses FormatarSerie.
    dm.serie = std::to_string(m.Ide.serie);
    dm.numero = FormatarNumeroMilhar(m.Ide.nMDF);
    dm.dataEmissao = FormatarDataHoraCurta(m.Ide.dhEmi);
    dm.chave = NormalizeAccessKey(m.infMDFe.Id);
    dm.chaveFormatada = FormatAccessKey(dm.chave);

    const auto& end = m.emit.enderEmit;
    auto& de = d.emitente;
    de.nome = m.emit.xNome;
    de.cnpj = FormatarCNPJouCPF(m.emit.CNPJCPF);
    de.endereco = end.xLgr + ", " + end.nro;
    de.bairro = end.xBairro;
    de.cep = FormatarCEP(end.CEP);
    de.municipio = end.xMun + " - " + end.UF;
    de.fone = FormatarFoneDAMDFe(end.fone);
    de.ie = m.emit.IE;
}

} // namespace

DadosEventoMDFe MontarDadosEvento(const TInfEventoCollectionItem& evento, const TMDFe* mdfe,
                                  const engine::TMotorDFeReport& conf, const DateTime& agora) {
    const auto& ev = evento.InfEvento;
    const auto& ret = evento.RetInfEvento;
    DadosEventoMDFe d;
    d.tituloRelatorio = "Evento: " + FormatarNumeroMilhar(ev.nSeqEvento);

    Titulos t{};
    const bool conhecido = TitulosDoEvento(ev.tpEvento, t);
    if (conhecido) {
        d.titulo1 = t.linha1;
        d.titulo2 = t.linha2;
        d.titulo3 = t.linha3;
    } else {
        // Other kinds have no texts of their own: the kind's name heads the report.
        d.titulo1 = DescricaoTipoEvento(ev.tpEvento);
    }

    // Without a manifest temManifesto stays false and both blocks keep their defaults.
    if (mdfe != nullptr) {
        d.temManifesto = true;
        Manifesto(*mdfe, d);
    }

    d.orgao = std::to_string(ev.cOrgao());
    d.homologacao = ev.tpAmb == TpcnTipoAmbiente::taHomologacao;
    d.ambiente = d.homologacao ? "HOMOLOGAÇÃO - SEM VALOR FISCAL" : "PRODUÇÃO";
    d.dataEvento = FormatarDataHoraCurta(ev.dhEvento);
    d.codigoEvento = ev.TipoEvento();
    d.descricaoEvento = ev.DescEvento();
    d.sequencia = std::to_string(ev.nSeqEvento);
    d.status = std::to_string(ret.cStat) + " - " + ret.xMotivo;
    // The protocol is nProt, one blank, then the event's registration time.
    d.protocolo = ret.nProt + " " + FormatarDataHoraCurta(ret.dhRegEvento);

    // Unknown kinds show the description band only in homologation; descricao is filled regardless
    // and is empty for kinds Descricao does not handle.
    d.mostraDescricao = conhecido || d.homologacao;
    d.descricao = Descricao(ev);

    // Only the date is printed here, not the time as on the DAMDFE footer.
    d.impressao = "DATA E HORA DA IMPRESSÃO: " + agora.format("dd/mm/yyyy");
    // Joined with no check for empty parts.
    d.sistema = conf.Sistema + " - " + conf.Usuario;
    return d;
}

} // namespace varmet::report
