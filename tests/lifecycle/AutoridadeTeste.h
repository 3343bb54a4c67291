#pragma once

// What a transmission against the loopback authority needs: the test certificate imported into
// the user store that VARMET_CERTSTORE names (the caller points it at a temporary folder), the
// company's settings naming it by its serial number (between `margem` on both sides), the
// official schemas in the program folder, and every Minas Gerais service of the engine's
// directory (both environments) sent to the server's /soap route, trusting the test CA. Receipt
// polling does not wait.

#include "BancoManifestos.h"
#include "tests/engine/ServidoresTeste.h"

#include <mutex>
#include <string>
#include <vector>

namespace varmet::testing {

void LigarAutoridade(BancoManifestos& b, const ServidorHttpsTeste& servidor,
                     const std::string& margem = {});

// A column of manifest `numero` of series 1 of company 1, as text.
std::string Coluna(BancoManifestos& b, int numero, const std::string& nome);

// The answers of the loopback authorities, as SOAP responses: the batch received (103, receipt
// 311000000000123); the receipt query with its status, reason and protocol elements; and a
// protMDFe element (protocol 931250000000001) for a key and digest.
std::string RespostaLoteRecebido();
std::string RespostaRecibo(int cStat, const std::string& xMotivo, const std::string& protocolos);
std::string ProtocoloMDFe(const std::string& chave, const std::string& digest, int cStat = 100,
                          const std::string& xMotivo = "Autorizado o uso do MDF-e");

// The authority on loopback: authorises what it receives, registers events with the configured
// status, answers the situation query and the service status with the configured status.
struct Autoridade {
    std::mutex mutex;
    int cStatEvento = 135;
    int cStatConsulta = 100;
    int cStatStatus = 107;
    std::string chave, digest;
    std::vector<std::string> eventos; // bodies of the event requests

    std::string ProtMDFe() const { return ProtocoloMDFe(chave, digest); }
    ServidorHttpsTeste::RespostaSoap Responder(const ServidorHttpsTeste::PedidoSoap& p);
};

} // namespace varmet::testing
