// varmet-cli xml validar ARQUIVO: validates an MDF-e, mdfeProc, event or procEventoMDFe file
// against the official schemas, the document and its modal (or event detail) part, which the
// document's schema leaves open.

#include "Comando.h"

#include "config/ProgramFolder.h"
#include "engine/ssl/ValidadorXsd.h"
#include "mdfe/Leitor.h"

#include <filesystem>
#include <ostream>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kUso = "uso: varmet-cli xml validar ARQUIVO [--schemas PASTA]\n";
constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/mdfe";

// The first element inside the element `pai`, with the MDF-e namespace declared on it when it
// declares none (it is validated on its own). Empty when there is none.
std::string elementoFilho(const std::string& xml, const std::string& pai, std::string& nome) {
    const auto abre = xml.find("<" + pai);
    const auto fecha = xml.find("</" + pai + ">");
    if (abre == std::string::npos || fecha == std::string::npos) {
        return {};
    }
    const auto inicio = xml.find('>', abre);
    if (inicio == std::string::npos || inicio > fecha) {
        return {};
    }
    std::string filho = xml.substr(inicio + 1, fecha - inicio - 1);
    const auto lt = filho.find('<');
    if (lt == std::string::npos) {
        return {};
    }
    filho.erase(0, lt);
    const auto fimNome = filho.find_first_of(" \t\r\n/>");
    if (fimNome == std::string::npos) {
        return {};
    }
    nome = filho.substr(1, fimNome - 1);
    const auto fimTag = filho.find('>');
    if (filho.substr(0, fimTag).find("xmlns=") == std::string::npos) {
        filho.insert(fimNome, std::string(" xmlns=\"") + kNamespace + "\"");
    }
    return filho;
}

// A version attribute as it may enter a schema file name: digits and points only (anything
// else names no schema, so it cannot point the validator elsewhere).
std::string atributo(varmet::mdfe::TLeitor& l, const std::string& nome, const std::string& tag) {
    l.setGrupo(l.Arquivo());
    std::string valor = l.rAtributo(nome, tag);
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

// The parts of a document to validate and their schemas; empty when the kind is unknown.
std::vector<Parte> partes(const std::string& xml) {
    varmet::mdfe::TLeitor l;
    l.setArquivo(xml);
    std::vector<Parte> out;
    const bool proc = xml.find("<mdfeProc") != std::string::npos;
    if (proc || xml.find("<MDFe") != std::string::npos) {
        std::string versao = atributo(l, "versao", "infMDFe");
        out.push_back({"MDF-e", xml, (proc ? "procMDFe_v" : "mdfe_v") + versao + ".xsd"});
        std::string modal;
        const std::string elemento = elementoFilho(xml, "infModal", modal);
        static const std::pair<const char*, const char*> kModais[] = {
            {"rodo", "mdfeModalRodoviario"}, {"aereo", "mdfeModalAereo"},
            {"aquav", "mdfeModalAquaviario"}, {"ferrov", "mdfeModalFerroviario"}};
        for (const auto& [tag, arquivo] : kModais) {
            if (modal == tag) {
                out.push_back({"Modal", elemento,
                               std::string(arquivo) + "_v" +
                                   atributo(l, "versaoModal", "infModal") + ".xsd"});
            }
        }
        if (out.size() == 1) {
            out.push_back({"Modal", elemento, "modal desconhecido"});
        }
        return out;
    }
    const bool procEvento = xml.find("<procEventoMDFe") != std::string::npos;
    if (procEvento || xml.find("<eventoMDFe") != std::string::npos) {
        const std::string versao = atributo(l, "versao", procEvento ? "procEventoMDFe" : "eventoMDFe");
        out.push_back({"Evento", xml,
                       (procEvento ? "procEventoMDFe_v" : "eventoMDFe_v") + versao + ".xsd"});
        std::string detalhe;
        const std::string elemento = elementoFilho(xml, "detEvento", detalhe);
        // The inclusion-of-documents detail lives in a schema of another name.
        const std::string arquivo = detalhe == "evIncDFeMDFe" ? "evInclusaoDFeMDFe" : detalhe;
        out.push_back({"Detalhe do evento", elemento,
                       arquivo + "_v" + atributo(l, "versaoEvento", "detEvento") + ".xsd"});
    }
    return out;
}

int validar(varmet::cli::Contexto& ctx) {
    std::string arquivo;
    fs::path pastaSchemas = varmet::config::ProgramFolder() / "Schemas";
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--schemas" && i + 1 < ctx.args.size()) {
            pastaSchemas = ctx.args[++i];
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
    varmet::mdfe::TLeitor leitor;
    if (!leitor.CarregarArquivo(arquivo)) {
        ctx.err << "Arquivo: " << arquivo << " não encontrado\n";
        return 2;
    }
    const std::string& xml = leitor.Arquivo();
    const auto lista = partes(xml);
    if (lista.empty()) {
        ctx.out << "Documento não reconhecido: esperado MDFe, mdfeProc, eventoMDFe ou "
                   "procEventoMDFe\n";
        return 1;
    }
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
        for (auto p = erro.find("\r\n"); p != std::string::npos; p = erro.find("\r\n", p)) {
            erro.erase(p, 1);
        }
        ctx.out << parte.descricao << " (" << parte.schema << "):\n" << erro;
        if (!erro.empty() && erro.back() != '\n') {
            ctx.out << '\n';
        }
    }
    if (valido) {
        ctx.out << "Documento válido\n";
    }
    return valido ? 0 : 1;
}

const bool registrado = varmet::cli::RegistrarComando(
    {{"xml", "validar"},
     "xml validar ARQUIVO      valida um MDF-e, mdfeProc ou evento contra os schemas oficiais",
     validar});

} // namespace
