#pragma once

// The rules of the offline authority: each MDF-e service's request (the content of the SOAP
// body) turned into the service's answer document, with the checks the real authority makes
// first — official schema (215), signature (297), signer's CNPJ root (213), access key (227,
// 236), environment (252), duplicate key (204), an open manifest for the same plate (611),
// events on cancelled or closed manifests, duplicate events — and the state kept in an Estado.
//
//   Estado estado(arquivo);
//   Autoridade autoridade(estado, {pastaSchemas, 2, Falha::Nenhuma});
//   std::string resposta = autoridade.Atender({Servico::StatusServico, mensagem});
//
// Not thread-safe: the server calls it under one lock.

#include "engine/ssl/ValidadorXsd.h"
#include "mdfe/DateTime.h"
#include "sefaz/Estado.h"
#include "sefaz/Falhas.h"
#include "sefaz/Servicos.h"

#include <filesystem>
#include <functional>
#include <string>

namespace varmet::sefaz {

struct OpcoesAutoridade {
    std::filesystem::path schemas; // folder of the official XSD files
    int tpAmb = 2;                 // the environment served: 1 production, 2 homologation
    Falha falha = Falha::Nenhuma;
    std::string acClientes;        // PEM of the authorities a signer's certificate must chain to ("": any)
    std::function<mdfe::DateTime()> agora; // Brasília time (UTC-3); empty: the clock
};

struct Pedido {
    Servico servico = Servico::StatusServico;
    std::string mensagem; // the message document (content of mdfeDadosMsg)
    int cUF = 0;          // cUF of the SOAP header (0: none)
};

struct Atendimento {
    std::string documento; // the answer document
    int cStat = 0;         // its status (of the event or protocol when there is one)
    std::string xMotivo;
};

class Autoridade {
public:
    Autoridade(Estado& estado, OpcoesAutoridade opcoes);
    // The answer to one request; the state is written when the request changed it.
    Atendimento Atender(const Pedido& pedido);

private:
    struct Avaliacao;
    Atendimento StatusServico(const Pedido& p);
    Atendimento Recepcao(const Pedido& p);
    Atendimento RecepcaoSinc(const Pedido& p);
    Atendimento RetRecepcao(const Pedido& p);
    Atendimento Consulta(const Pedido& p);
    Atendimento Evento(const Pedido& p);
    Atendimento ConsNaoEnc(const Pedido& p);
    Atendimento Paralisado(const Pedido& p);

    // Checks a manifest (the MDFe element) and, when it passes, authorises and stores it.
    Avaliacao AvaliarManifesto(const std::string& mdfe, bool validarDocumento);
    // Empty when the document is valid against the schema file; the rejection text otherwise.
    std::string ErroDeSchema(const std::string& xml, const std::string& arquivoSchema);
    std::string Agora();
    std::string NovoProtocolo(int cUF);

    Estado& estado_;
    OpcoesAutoridade opcoes_;
    engine::ValidadorXsd validador_;
};

} // namespace varmet::sefaz
