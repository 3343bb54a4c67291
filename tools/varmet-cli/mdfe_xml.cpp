// varmet-cli mdfe xml NUMERO --serie S --empresa ID [--json]: the stored authorised document
// (mdfeProc) of a manifest.

#include "SessaoMDFe.h"

#include "lifecycle/Manutencao.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

// Loads the manifest's stored row and prints its authorised XML, plus a JSON summary.
int xml(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    if (!id) {
        ctx.err << "uso: varmet-cli mdfe xml NUMERO --serie S --empresa ID [--json]\n";
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        SessaoMDFe s(id->empresa);
        const LinhaMDFe linha = s.Linha(id->numero, id->serie);
        // Stored XML that is empty or only whitespace is treated as not found.
        if (linha.xmlProtocolo.find_first_not_of(" \t\r\n") == std::string::npos)
            throw ErroComando(kErro, lifecycle::kMsgXmlNaoEncontrado);
        texto << linha.xmlProtocolo << '\n';
        // The JSON answer is the usual summary with the full XML added under "xml".
        auto resumo = Resumo(linha, linha.cStat, linha.xMotivo);
        resumo["xml"] = linha.xmlProtocolo;
        return resumo;
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "xml"}, "mdfe xml NUMERO --serie S --empresa ID [--json]   mostra o XML autorizado gravado (mdfeProc)",
     xml});

} // namespace
