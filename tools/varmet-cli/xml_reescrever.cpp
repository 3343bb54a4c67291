// varmet-cli xml reescrever ARQUIVO: reads an MDF-e (or mdfeProc) into the document model and
// writes it again with the writer to standard output. An authorised document keeps its
// protocol; a signed one keeps its signature only while the signed part (infMDFe) comes out
// the same in canonical form, otherwise the signature is left out and the command says so.

#include "Comando.h"

#include "engine/ElementosXml.h"
#include "engine/ssl/FormaXml.h"
#include "mdfe/ArquivoTexto.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MDFeR.h"
#include "mdfe/MDFeW.h"
#include "mdfe/TimeZoneConf.h"

#include <ostream>

namespace {

using namespace varmet::mdfe;

constexpr const char* kUso =
    "uso: varmet-cli xml reescrever ARQUIVO [--fuso uf|sistema|-03:00]\n"
    "     (--fuso: de onde vem o deslocamento UTC das datas; padrão: o da UF do emitente)\n";

bool configurarFuso(const std::string& fuso, std::ostream& err) {
    TTimeZoneConf conf;
    if (fuso == "uf") {
        conf.setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    } else if (fuso == "sistema") {
        conf.setModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
    } else {
        conf.setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        try {
            conf.setTimeZoneStr(fuso);
        } catch (const ErroMDFe& e) {
            err << e.what() << '\n';
            return false;
        }
    }
    TimeZoneConf() = conf;
    return true;
}

int reescrever(varmet::cli::Contexto& ctx) {
    std::string arquivo;
    std::string fuso = "uf";
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--fuso" && i + 1 < ctx.args.size()) {
            fuso = ctx.args[++i];
        } else if (arquivo.empty() && !ctx.args[i].starts_with("--")) {
            arquivo = ctx.args[i];
        } else {
            ctx.err << kUso;
            return 2;
        }
    }
    if (arquivo.empty()) {
        ctx.err << kUso;
        return 2;
    }
    if (!configurarFuso(fuso, ctx.err)) {
        return 2;
    }
    TMDFe mdfe;
    TMDFeR leitor(mdfe);
    std::string original; // the text as read, for the signed part
    try {
        // Only a whole, well-formed document is read: a cut one would read as a plausible
        // manifest with its missing parts empty.
        const std::string texto = LerArquivoTexto(arquivo);
        if (const std::string erro = varmet::engine::ErroDeForma(texto); !erro.empty()) {
            ctx.err << "Não foi possível ler o MDF-e: " << erro << '\n';
            return 2;
        }
        original = texto;
        leitor.Leitor.setArquivo(texto);
        leitor.LerXml();
    } catch (const std::exception& e) {
        ctx.err << "Não foi possível ler o MDF-e: " << e.what() << '\n';
        return 2;
    }
    TMDFeW escritor(mdfe);
    escritor.Gerador.Opcoes.FormatoAlerta = "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%";
    // The texts as they stand: accents are part of what the document says.
    escritor.Gerador.Opcoes.RetirarAcentos = false;
    bool semAlertas = false;
    try {
        semAlertas = escritor.GerarXml();
    } catch (const std::exception& e) {
        ctx.err << "Não foi possível gerar o MDF-e: " << e.what() << '\n';
        return 2;
    }
    // A signature covers the signed part as it stood: when the rewriting changed it, the old
    // signature would be false, so it is not written.
    bool assinaturaRetirada = false;
    if (!mdfe.signature.DigestValue.empty() &&
        varmet::engine::DocumentoXml(original).Canonico("infMDFe") !=
            varmet::engine::DocumentoXml(escritor.Gerador.ArquivoFormatoXML).Canonico("infMDFe")) {
        escritor.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taNunca;
        semAlertas = escritor.GerarXml();
        assinaturaRetirada = true;
    }
    ctx.out << escritor.Gerador.ArquivoFormatoXML << '\n';
    for (const auto& alerta : escritor.Gerador.ListaDeAlertas) {
        ctx.err << alerta << '\n';
    }
    if (assinaturaRetirada) {
        ctx.err << "A parte assinada do MDF-e (infMDFe) mudou ao ser reescrita: a assinatura "
                   "original foi retirada, e o documento precisa ser assinado de novo.\n";
    }
    return semAlertas && !assinaturaRetirada ? 0 : 1;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"xml", "reescrever"},
     "xml reescrever ARQUIVO   lê um MDF-e (ou mdfeProc) e o escreve de novo na saída padrão "
     "(sem a assinatura, quando a parte assinada mudar)",
     reescrever});

} // namespace
