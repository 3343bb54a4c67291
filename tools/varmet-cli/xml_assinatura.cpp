// varmet-cli xml assinar|verificar: enveloped XML-DSig of MDF-e documents and events.

#include "Comando.h"
#include "SenhaCli.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/AssinaturaXml.h"
#include "engine/ssl/DFeSSL.h"
#include "mdfe/ArquivoTexto.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/Leitor.h"
#include "mdfe/MarcacaoXml.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string_view>

namespace {

using namespace varmet::engine;

// The file's bytes, or false with the reason on standard error (not found, a folder, too big).
bool LerArquivo(const std::string& nome, std::string& conteudo, std::ostream& err) {
    try {
        conteudo = varmet::mdfe::LerArquivoTexto(nome);
        return true;
    } catch (const varmet::mdfe::ErroMDFe& e) {
        err << e.what() << '\n';
        return false;
    }
}

// Options "--nome valor" (only the names given, plus the flags given) after one positional
// argument; false on anything else, so a mistyped or unsupported option (a "--senha" on the
// command line, say) is refused instead of being ignored.
bool Opcoes(const std::vector<std::string>& args, std::string& arquivo, std::map<std::string, std::string>& op,
            std::initializer_list<std::string_view> permitidas, std::initializer_list<std::string_view> chaves = {}) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].starts_with("--")) {
            const std::string nome = args[i].substr(2);
            if (std::find(chaves.begin(), chaves.end(), nome) != chaves.end()) {
                op[nome] = "1";
                continue;
            }
            if (i + 1 >= args.size() || std::find(permitidas.begin(), permitidas.end(), nome) == permitidas.end()) {
                return false;
            }
            op[nome] = args[i + 1];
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

// The CNPJ (or CPF) of who issues the document, as the reader reads it: the emitter of an MDF-e,
// the author of an event.
std::string Emitente(const std::string& xml, const std::string& doc, const std::string& inf) {
    varmet::mdfe::TLeitor l;
    l.setArquivo(xml);
    std::string_view grupo = varmet::mdfe::PrimeiroElemento(l.Arquivo(), inf);
    if (doc == "MDFe") {
        grupo = varmet::mdfe::PrimeiroElemento(grupo, "emit");
    }
    l.setGrupo(std::string(grupo));
    return l.rCampoCNPJCPF();
}

// What the authority would refuse of a signature with this certificate: an expired certificate,
// or an issuer whose company root differs from the certificate's (rule 213). Empty when none.
std::string Recusa(TDFeSSL& ssl, const std::string& emitente) {
    try {
        ssl.ValidarValidadeCertificado();
    } catch (const EMotorDFeException& e) {
        return e.what();
    }
    try {
        ssl.ValidarCNPJCertificado(emitente);
    } catch (const EMotorDFeException& e) {
        return std::string(e.what()) + " (emitente " + emitente + ", certificado " + ssl.CertCNPJ() +
               "): a autoridade rejeita o documento (regra 213)";
    }
    return {};
}

int assinar(varmet::cli::Contexto& ctx) {
    std::string arquivo;
    std::map<std::string, std::string> op;
    if (!Opcoes(ctx.args, arquivo, op,
                {"certificado", "pfx", "senha-arquivo", "pin-arquivo", "pkcs11", "elemento", "referencia"}, {"forcar"}) ||
        (op.count("certificado") + op.count("pfx") != 1) || op.count("senha-arquivo") + op.count("pin-arquivo") > 1) {
        ctx.err << "uso: varmet-cli xml assinar ARQUIVO (--certificado SERIE | --certificado 'pkcs11:...' "
                   "[--pkcs11 MODULO] | --pfx ARQUIVO.pfx)\n"
                   "     [--senha-arquivo F | --pin-arquivo F] [--elemento MDFe --referencia infMDFe] [--forcar]\n"
                   "     (sem arquivo a senha ou o PIN do token é lido da entrada padrão; --forcar assina mesmo\n"
                   "     com o certificado vencido ou de outra empresa, apenas para testes)\n";
        return 2;
    }
    std::string xml;
    if (!LerArquivo(arquivo, xml, ctx.err)) {
        return 2;
    }
    std::string doc = op["elemento"];
    std::string inf = op["referencia"];
    if ((doc.empty() || inf.empty()) && !Elementos(xml, doc, inf)) {
        ctx.err << "Documento não reconhecido: informe --elemento e --referencia\n";
        return 2;
    }
    const varmet::cli::Senha senha(ctx, op.count("pin-arquivo") ? op["pin-arquivo"] : op["senha-arquivo"]);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetModuloPkcs11(op["pkcs11"]);
    if (op.count("pfx")) {
        ssl.SetArquivoPFX(op["pfx"]);
    } else {
        ssl.SetNumeroSerie(op["certificado"]);
    }
    ssl.SetSenha(senha.valor());
    if (!op.count("forcar")) {
        if (const std::string recusa = Recusa(ssl, Emitente(xml, doc, inf)); !recusa.empty()) {
            ctx.err << "Documento não assinado: " << recusa << ".\n"
                    << "(--forcar assina assim mesmo, apenas para testes)\n";
            return 2;
        }
    }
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
    if (!LerArquivo(arquivo, xml, ctx.err)) {
        return 2;
    }
    // A trust file that cannot be read, or holds no certificate, stops here: the chain is never
    // skipped because of it.
    std::string ca;
    if (op.count("ca")) {
        if (!LerArquivo(op["ca"], ca, ctx.err)) {
            return 2;
        }
        if (ca.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
            ctx.err << "O arquivo " << op["ca"] << " não contém certificados de autoridades (PEM)\n";
            return 2;
        }
    }
    // A document the program signs must be signed over its own info element (recognised in
    // the markup, never in a comment).
    std::string doc;
    std::string inf;
    try {
        Elementos(varmet::mdfe::TextoParaLeitura(xml), doc, inf);
    } catch (const varmet::mdfe::ErroMDFe& e) {
        ctx.out << "Assinatura inválida: " << e.what() << '\n';
        return 1;
    }
    const auto r = VerificarAssinaturaXmlSec(xml, "Id", ca, inf);
    if (!r.valida) {
        ctx.out << (r.erro.starts_with("Assinatura inválida") ? "" : "Assinatura inválida: ") << r.erro << '\n';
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
     "xml assinar ARQUIVO (--certificado SERIE|pkcs11:... [--pkcs11 MODULO] | --pfx ARQUIVO.pfx) [--senha-arquivo F | --pin-arquivo F] [--forcar]   mostra o XML "
     "assinado",
     assinar});
const bool registrado2 = varmet::cli::RegistrarComando(
    {{"xml", "verificar"}, "xml verificar ARQUIVO [--ca AUTORIDADES.pem]   confere a assinatura e mostra o signatário",
     verificar});

} // namespace
