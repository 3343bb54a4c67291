/*
 * Holds the fixed table of the seven services. It is built once, at the first call, as a
 * function-local static. TextoDiretorio lists services in this table's order, and Descricao finds
 * an entry by a linear search.
 */
#include "sefaz/Servicos.h"

namespace varmet::sefaz {

const std::vector<DescricaoServico>& Servicos() {
    // Fields in order: servico, chave, caminho, wsdl, resultado. The key and the path folder
    // differ for Consulta ("MDFeConsultaProtocolo" and "MDFeConsulta") and for Evento
    // ("RecepcaoEvento" and "MDFeRecepcaoEvento").
    static const std::vector<DescricaoServico> servicos{
        {Servico::StatusServico, "MDFeStatusServico", "/ws/MDFeStatusServico/MDFeStatusServico.asmx",
         "MDFeStatusServico", "mdfeStatusServicoMDFResult"},
        {Servico::Recepcao, "MDFeRecepcao", "/ws/MDFeRecepcao/MDFeRecepcao.asmx", "MDFeRecepcao",
         "mdfeRecepcaoLoteResult"},
        {Servico::RecepcaoSinc, "MDFeRecepcaoSinc", "/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx",
         "MDFeRecepcaoSinc", "mdfeRecepcaoResult"},
        {Servico::RetRecepcao, "MDFeRetRecepcao", "/ws/MDFeRetRecepcao/MDFeRetRecepcao.asmx",
         "MDFeRetRecepcao", "mdfeRetRecepcaoResult"},
        {Servico::Consulta, "MDFeConsultaProtocolo", "/ws/MDFeConsulta/MDFeConsulta.asmx", "MDFeConsulta",
         "mdfeConsultaMDFResult"},
        {Servico::Evento, "RecepcaoEvento", "/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx",
         "MDFeRecepcaoEvento", "mdfeRecepcaoEventoResult"},
        {Servico::ConsNaoEnc, "MDFeConsNaoEnc", "/ws/MDFeConsNaoEnc/MDFeConsNaoEnc.asmx", "MDFeConsNaoEnc",
         "mdfeConsNaoEncResult"},
    };
    return servicos;
}

const DescricaoServico& Descricao(Servico servico) {
    for (const auto& d : Servicos()) {
        if (d.servico == servico) return d;
    }
    // Every enumerator has an entry, so this fallback to StatusServico is reached only for a value
    // outside the enum.
    return Servicos().front();
}

} // namespace varmet::sefaz
