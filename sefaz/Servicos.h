#pragma once

// The MDF-e services the offline authority answers, at the paths of the real addresses.

#include <string>
#include <vector>

namespace varmet::sefaz {

enum class Servico { StatusServico, Recepcao, RecepcaoSinc, RetRecepcao, Consulta, Evento, ConsNaoEnc };

struct DescricaoServico {
    Servico servico;
    std::string chave;     // key of the service directory, e.g. "MDFeStatusServico"
    std::string caminho;   // path of the address, e.g. "/ws/MDFeStatusServico/MDFeStatusServico.asmx"
    std::string wsdl;      // last part of the service namespace (".../wsdl/" + wsdl)
    std::string resultado; // element of the SOAP body that carries the answer
};

const std::vector<DescricaoServico>& Servicos();
const DescricaoServico& Descricao(Servico servico);

inline constexpr const char* kNameSpaceMDFe = "http://www.portalfiscal.inf.br/mdfe";

} // namespace varmet::sefaz
