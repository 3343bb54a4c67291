// varmet-cli xml assinar|verificar: enveloped XML-DSig of MDF-e documents and events.

#include "Comando.h"
#include "SenhaCli.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/AssinaturaXml.h"
#include "engine/ssl/DFeSSL.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <string_view>

namespace {

using namespace varmet::engine;

bool LerArquivo(const std::string& nome, std::string& conteudo) {
    std::ifstream in(nome, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    conteudo = s.str();
    return true;
}

// Options "--nome valor" (only the names given) after one positional argument; false on
// anything else, so a mistyped or unsupported option (a "--senha" on the command line, say)
// is refused instead of being ignored.
bool Opcoes(const std::vector<std::string>& args, std::string& arquivo, std::map<std::string, std::string>& op,
            std::initializer_list<std::string_view> permitidas) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].starts_with("--")) {
            if (i + 1 >= args.size() ||
                std::find(permitidas.begin(), permitidas.end(), args[i].substr(2)) == permitidas.end()) {
                return false;
            }
            op[args[i].substr(2)] = args[i + 1];
            ++i;
        } else if (arquivo.empty()) {
            arquivo = args[i];
        } else {
            return false;
        }
    }
    return !arquivo.empty();
}

// The signed element and the referenced one of the document kinds the program signs.
bool Elementos(const std::string& xml, std::string& doc, std::string& inf) {
    static const std::pair<const char*, const char*> kTipos[] = {
        {"MDFe", "infMDFe"}, {"eventoMDFe", "infEvento"}};
    for (const auto& [d, i] : kTipos) {
        if (xml.find(std::string("</") + d + ">") != std::string::npos &&
            xml.find(std::string("<") + i) != std::string::npos) {
            doc = d;
            inf = i;
            return true;
        }
    }
    return false;
}

int assinar(varmet::cli::Contexto& ctx) {
    std::string arquivo;
    std::map<std::string, std::string> op;
    if (!Opcoes(ctx.args, arquivo, op, {"certificado", "pfx", "senha-arquivo", "elemento", "referencia"}) ||
        (op.count("certificado") + op.count("pfx") != 1)) {
        ctx.err << "uso: varmet-cli xml assinar ARQUIVO (--certificado SERIE | --pfx ARQUIVO.pfx) "
                   "[--senha-arquivo F] [--elemento MDFe --referencia infMDFe]\n"
                   "     (sem --senha-arquivo a senha é lida da entrada padrão)\n";
        return 2;
    }
    std::string xml;
    if (!LerArquivo(arquivo, xml)) {
        ctx.err << "Arquivo: " << arquivo << " não encontrado\n";
        return 2;
    }
    std::string doc = op["elemento"];
    std::string inf = op["referencia"];
    if ((doc.empty() || inf.empty()) && !Elementos(xml, doc, inf)) {
        ctx.err << "Documento não reconhecido: informe --elemento e --referencia\n";
        return 2;
    }
    const varmet::cli::Senha senha(ctx, op["senha-arquivo"]);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    if (op.count("pfx")) {
        ssl.SetArquivoPFX(op["pfx"]);
    } else {
        ssl.SetNumeroSerie(op["certificado"]);
    }
    ssl.SetSenha(senha.valor());
    ctx.out << ssl.Assinar(xml, doc, inf);
    return 0;
}

int verificar(varmet::cli::Contexto& ctx) {
    std::string arquivo;
    std::map<std::string, std::string> op;
    if (!Opcoes(ctx.args, arquivo, op, {"ca"})) {
        ctx.err << "uso: varmet-cli xml verificar ARQUIVO [--ca AUTORIDADES.pem]\n";
        return 2;
    }
    std::string xml;
    if (!LerArquivo(arquivo, xml)) {
        ctx.err << "Arquivo: " << arquivo << " não encontrado\n";
        return 2;
    }
    std::string ca;
    if (op.count("ca") && !LerArquivo(op["ca"], ca)) {
        ctx.err << "Arquivo: " << op["ca"] << " não encontrado\n";
        return 2;
    }
    // A document the program signs must be signed over its own info element.
    std::string doc;
    std::string inf;
    Elementos(xml, doc, inf);
    const auto r = VerificarAssinaturaXmlSec(xml, "Id", ca, inf);
    if (!r.valida) {
        ctx.out << "Assinatura inválida: " << r.erro << '\n';
        return 1;
    }
    ctx.out << "Assinatura válida" << (ca.empty() ? " (cadeia do certificado não verificada)" : "") << ".\n";
    if (!r.signatario.Vazio()) {
        const auto d = r.signatario.Dados();
        ctx.out << "Signatário: " << d.SubjectName() << '\n'
                << "CNPJ: " << d.CNPJ << '\n'
                << "Série: " << d.NumeroSerie << '\n'
                << "Emissor: " << d.IssuerName() << '\n'
                << "Validade: " << d.DataVenc.format("dd/mm/yyyy") << '\n';
    }
    return 0;
}

const bool registrado1 = varmet::cli::RegistrarComando(
    {{"xml", "assinar"},
     "xml assinar ARQUIVO (--certificado SERIE | --pfx ARQUIVO.pfx) [--senha-arquivo F]   mostra o XML assinado",
     assinar});
const bool registrado2 = varmet::cli::RegistrarComando(
    {{"xml", "verificar"}, "xml verificar ARQUIVO [--ca AUTORIDADES.pem]   confere a assinatura e mostra o signatário",
     verificar});

} // namespace
