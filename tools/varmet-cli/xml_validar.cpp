// varmet-cli xml validar ARQUIVO: an MDF-e (bare or in mdfeProc) goes through the engine's
// manifest collection: schemas of the document and of its modal part, the signature when the
// document is signed and, with --regras, the business rules for a state and environment. An
// event or procEventoMDFe is validated against the event schemas and its detail's schema.

#include "Comando.h"

#include "config/ProgramFolder.h"
#include "engine/ElementosXml.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/TextoManifesto.h"
#include "engine/ssl/FormaXml.h"
#include "engine/ssl/ValidadorXsd.h"
#include "mdfe/ArquivoTexto.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/MarcasXml.h"

#include <filesystem>
#include <ostream>
#include <vector>

namespace {


namespace fs = std::filesystem;

// A version attribute as it may enter a schema file name: digits and points only (anything
// else names no schema, so it cannot point the validator elsewhere).
std::string versaoSegura(const std::string& valor) {
    for (const char c : valor) {
        if ((c < '0' || c > '9') && c != '.') {
            return "(versão inválida)";
        }
    }
    return valor;
}

struct Parte {
    std::string descricao;
    std::string xml;
    std::string schema;
};

// The event parts to validate and their schemas, found by element name: the whole event, and
// the detail element inside detEvento as a document of its own.
std::vector<Parte> partesDoEvento(const std::string& xml, const std::string& raiz) {
    const varmet::engine::DocumentoXml doc(xml);
    std::vector<Parte> out;
    out.push_back({"Evento", xml, raiz + "_v" + versaoSegura(doc.Atributo(raiz, "versao")) + ".xsd"});
    const std::string detalhe = doc.PrimeiroFilho("detEvento");
    // The inclusion-of-documents detail lives in a schema of another name.
    const std::string arquivo = detalhe == "evIncDFeMDFe" ? "evInclusaoDFeMDFe" : detalhe;
    out.push_back({"Detalhe do evento", doc.FilhoIsolado("detEvento"),
                   arquivo + "_v" + versaoSegura(doc.Atributo("detEvento", "versaoEvento")) + ".xsd"});
    return out;
}

// The engine's messages (lines ended by CR LF) as the terminal shows them, without empty lines.
std::string Linhas(const std::string& texto) {
    std::string s;
    std::string linha;
    auto fechar = [&] {
        if (!linha.empty()) {
            s += (s.empty() ? "" : "\n") + linha;
        }
        linha.clear();
    };
    for (const char c : texto) {
        if (c == '\r' || c == '\n') {
            fechar();
        } else {
            linha += c;
        }
    }
    fechar();
    return s;
}

bool validarEvento(varmet::cli::Contexto& ctx, const std::vector<Parte>& lista, const fs::path& pastaSchemas) {
    varmet::engine::ValidadorXsd validador;
    bool valido = true;
    for (const auto& parte : lista) {
        if (parte.xml.empty()) {
            ctx.out << parte.descricao << ": elemento não encontrado\n";
            valido = false;
            continue;
        }
        std::string erro;
        try {
            if (validador.Validar(parte.xml, (pastaSchemas / parte.schema).string(), erro)) {
                continue;
            }
        } catch (const std::exception& e) {
            erro = e.what();
        }
        valido = false;
        ctx.out << parte.descricao << " (" << parte.schema << "):\n" << Linhas(erro) << '\n';
    }
    return valido;
}

struct Regras {
    bool ativas = false;
    varmet::mdfe::TpcnTipoAmbiente ambiente = varmet::mdfe::TpcnTipoAmbiente::taHomologacao;
    std::string uf;
};

// Each MDF-e of the file through the collection; every failure is printed with its message.
bool validarMDFe(varmet::cli::Contexto& ctx, const std::string& arquivo, const std::string& texto,
                 const fs::path& pastaSchemas, const Regras& regras) {
    using namespace varmet::engine;
    TMotorMDFe motor;
    auto& conf = motor.Configuracoes();
    conf.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    conf.Geral().ExibirErroSchema = true;
    conf.Arquivos().SetPathSchemas(pastaSchemas.string());
    conf.WebServices().SetUF(regras.uf);
    conf.WebServices().Ambiente = regras.ambiente;
    auto& manifestos = motor.Manifestos();
    // The text already read from the file, as LoadFromFile would read it.
    try {
        manifestos.LoadFromString(texto);
    } catch (const std::exception& e) {
        ctx.out << Linhas(e.what()) << '\n';
        return false;
    }
    for (std::size_t i = 0; i < manifestos.Count(); ++i) {
        manifestos.Items(i).NomeArq = arquivo;
    }
    bool valido = manifestos.Count() > 0;
    if (!valido) {
        ctx.out << "MDF-e não encontrado no arquivo\n";
    }
    auto falha = [&](const std::string& mensagem) {
        ctx.out << Linhas(mensagem) << '\n';
        valido = false;
    };
    for (std::size_t i = 0; i < manifestos.Count(); ++i) {
        auto& m = manifestos.Items(i);
        try {
            m.Validar();
        } catch (const std::exception& e) {
            falha(e.what());
        }
        try {
            if (ContemAssinatura(m.XMLOriginal()) && !m.VerificarAssinatura()) {
                falha(m.ErroValidacao);
            }
        } catch (const std::exception& e) {
            falha(e.what());
        }
        if (regras.ativas && !m.ValidarRegrasdeNegocios()) {
            falha(m.ErroRegrasdeNegocios);
        }
    }
    return valido;
}

int uso(varmet::cli::Contexto& ctx) {
    ctx.err << "uso: varmet-cli xml validar ARQUIVO [--regras --uf UF --ambiente 1|2] [--schemas PASTA]\n"
               "     --regras confere as regras de negócio de um MDF-e (ambiente 1 = produção, 2 = "
               "homologação)\n";
    return 2;
}

int validar(varmet::cli::Contexto& ctx) {
    std::string arquivo, uf, ambiente;
    bool regras = false;
    fs::path pastaSchemas = varmet::config::ProgramFolder() / "Schemas";
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        const bool comValor = a == "--uf" || a == "--ambiente" || a == "--schemas";
        if (comValor && i + 1 >= ctx.args.size()) {
            return uso(ctx);
        }
        if (a == "--regras") {
            regras = true;
        } else if (a == "--uf") {
            uf = ctx.args[++i];
        } else if (a == "--ambiente") {
            ambiente = ctx.args[++i];
        } else if (a == "--schemas") {
            pastaSchemas = ctx.args[++i];
        } else if (arquivo.empty() && !a.starts_with("--")) {
            arquivo = a;
        } else {
            return uso(ctx);
        }
    }
    const bool comUfOuAmbiente = !uf.empty() || !ambiente.empty();
    if (arquivo.empty() || (regras && (uf.empty() || ambiente.empty())) || (!regras && comUfOuAmbiente)) {
        return uso(ctx);
    }
    Regras r;
    if (regras) {
        varmet::engine::TMotorMDFe teste;
        teste.Configuracoes().WebServices().SetUF(uf);
        if (teste.Configuracoes().WebServices().UF() != uf) {
            ctx.err << "UF inválida: " << uf << '\n';
            return 2;
        }
        if (ambiente != "1" && ambiente != "2") {
            ctx.err << "Ambiente inválido: " << ambiente << " (1 = produção, 2 = homologação)\n";
            return 2;
        }
        r = {true,
             ambiente == "1" ? varmet::mdfe::TpcnTipoAmbiente::taProducao
                             : varmet::mdfe::TpcnTipoAmbiente::taHomologacao,
             uf};
    }

    std::string texto;
    try {
        texto = varmet::mdfe::LerArquivoTexto(arquivo);
    } catch (const varmet::mdfe::ErroMDFe& e) {
        ctx.err << e.what() << '\n';
        return 2;
    }
    // A document that is not whole and well-formed is invalid, whatever parts of it would pass.
    if (const std::string erro = varmet::engine::ErroDeForma(texto); !erro.empty()) {
        ctx.out << erro << '\n';
        return 1;
    }
    // Well-formed and without a document type, the text can only be refused by the reader for
    // its declared encoding; its kind is seen in the text itself (the scanner skips comments,
    // instructions and CDATA as the reading form drops them).
    try {
        varmet::mdfe::ConferirCodificacao(texto);
    } catch (const varmet::mdfe::ErroMDFe& e) {
        ctx.out << e.what() << '\n';
        return 1;
    }
    // The kind of document by the name of its root element, whatever prefix it carries.
    const auto raiz = varmet::mdfe::ProximoElementoRaiz(texto);
    const std::string nomeRaiz = raiz ? std::string(varmet::mdfe::NomeLocal(raiz->abertura.nome)) : "";
    const bool evento = nomeRaiz == "eventoMDFe" || nomeRaiz == "procEventoMDFe";
    bool valido = false;
    if (!evento && varmet::mdfe::LocalizarElemento(texto, "MDFe")) {
        valido = validarMDFe(ctx, arquivo, texto, pastaSchemas, r);
    } else if (evento && !regras) {
        // An event is validated as the reader takes it.
        valido = validarEvento(ctx, partesDoEvento(varmet::mdfe::TextoParaLeitura(texto), nomeRaiz), pastaSchemas);
    } else if (evento) {
        ctx.err << "--regras vale apenas para MDF-e\n";
        return 2;
    } else {
        ctx.out << "Documento não reconhecido: esperado MDFe, mdfeProc, eventoMDFe ou "
                   "procEventoMDFe\n";
        return 1;
    }
    if (valido) {
        ctx.out << "Documento válido\n";
    }
    return valido ? 0 : 1;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"xml", "validar"},
     "xml validar ARQUIVO [--regras --uf UF --ambiente 1|2]   confere schemas, assinatura e regras de "
     "um MDF-e, ou os schemas de um evento",
     validar});

} // namespace
