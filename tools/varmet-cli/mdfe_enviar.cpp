// varmet-cli mdfe enviar NUMERO --serie S --empresa ID [--pdf PASTA] [--json]: the screen's
// "Enviar MDF-e" without the screen — build, sign, validate, send, poll and store; with --pdf the
// DAMDFE once the authorisation is stored.

#include "PdfDAMDFe.h"
#include "SessaoMDFe.h"

#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Manutencao.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso = "uso: varmet-cli mdfe enviar NUMERO --serie S --empresa ID [--pdf PASTA] [--json]\n";

// The authority's final answer when it refused the manifest or the batch (none when the
// exchange itself failed or never ended).
std::optional<std::pair<int, std::string>> Recusa(engine::TMotorMDFe& motor) {
    auto& ws = motor.WebServices();
    if (ws.Enviar.cStat > 0 && ws.Enviar.cStat != 103) return std::make_pair(ws.Enviar.cStat, ws.Enviar.xMotivo);
    if (ws.Retorno.cStat == 104 && motor.Manifestos().Count() > 0) {
        const auto& prot = motor.Manifestos().Items(0).MDFe().procMDFe;
        if (prot.cStat > 0) return std::make_pair(prot.cStat, prot.xMotivo);
    }
    if (ws.Retorno.cStat > 0 && ws.Retorno.cStat != 104 && ws.Retorno.cStat != 105)
        return std::make_pair(ws.Retorno.cStat, ws.Retorno.xMotivo);
    return std::nullopt;
}

int enviar(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa", "--pdf"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    if (!id) {
        ctx.err << kUso;
        return kErro;
    }
    // The DAMDFE needs the painting layer: the whole command goes to the twin that has it.
    if (o->tem("--pdf") && !PdfDAMDFe() && RepassePintura()) return RepassePintura()(ctx, {"mdfe", "enviar"});
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        if (o->tem("--pdf") && !PdfDAMDFe()) throw ErroComando(kErro, kMsgSemPdf);
        SessaoMDFe s(id->empresa);
        SessaoMDFe::ExigirSituacao(s.Linha(id->numero, id->serie), "A");
        auto& motor = s.dtm().MotorMDFe;
        lifecycle::TransmitirManifesto(s.dtm(), id->numero, id->serie);
        const LinhaMDFe linha = s.Linha(id->numero, id->serie);
        if (linha.situacao != "E") {
            const auto recusa = Recusa(motor);
            if (recusa) throw ErroComando(kRecusado, s.UltimaMensagem(), recusa->first, recusa->second);
            throw ErroComando(kErro, s.UltimaMensagem());
        }
        ctx.err << Terminal(s.UltimaMensagem()) << '\n';
        texto << "Chave: " << linha.chave << "\nSituação: " << lifecycle::DescricaoSituacao(linha.situacao)
              << "\nStatus: " << linha.cStat << " - " << linha.xMotivo << "\nProtocolo: " << linha.protocolo << '\n';
        auto resumo = Resumo(linha, linha.cStat, linha.xMotivo);
        if (o->tem("--pdf")) {
            const std::string pdf = PdfDAMDFe()(
                s.dtm(), {linha.numero, linha.serie, linha.situacao, linha.xmlProtocolo, linha.xmlCancProtocolo},
                o->valor("--pdf"));
            texto << "PDF: " << pdf << '\n';
            resumo["pdf"] = pdf;
        }
        return resumo;
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "enviar"},
     "mdfe enviar NUMERO --serie S --empresa ID [--pdf PASTA] [--json]   transmite o manifesto e grava a autorização",
     enviar});

} // namespace
