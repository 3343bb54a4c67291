#pragma once

// What one event report shows, as texts: computed from the event, its answer, the manifest
// (when at hand) and the component's settings before anything is painted.

#include "engine/MotorDFeReport.h"
#include "mdfe/DateTime.h"
#include "mdfe/InfEvento.h"
#include "mdfe/MDFe.h"

#include <string>
#include <vector>

namespace varmet::report {

struct DadosManifestoEvento {
    std::string modelo, serie, numero, dataEmissao;
    std::string chave; // the 44 characters for the bar code
    std::string chaveFormatada;
};

struct DadosEmitenteEvento {
    std::string nome, cnpj, endereco, bairro, cep, municipio, fone, ie;
};

struct DadosEventoMDFe {
    std::string tituloRelatorio; // "Evento: 000.000.001"
    // Title band: the three lines; the first is also the event band's heading.
    std::string titulo1, titulo2, titulo3;

    bool temManifesto = false;
    DadosManifestoEvento manifesto;
    DadosEmitenteEvento emitente;

    std::string orgao, ambiente, dataEvento, codigoEvento, descricaoEvento, sequencia, status,
        protocolo;

    bool mostraDescricao = false;       // the description band
    std::vector<std::string> descricao; // its lines; empty for kinds without a text
    bool homologacao = false;           // the large stamp over the description

    std::string impressao; // "DATA E HORA DA IMPRESSÃO: dd/mm/yyyy"
    std::string sistema;   // Sistema + " - " + Usuario
};

// mdfe: the manifest the event refers to, or none. agora: the printing time.
DadosEventoMDFe MontarDadosEvento(const mdfe::TInfEventoCollectionItem& evento,
                                  const mdfe::TMDFe* mdfe, const engine::TMotorDFeReport& conf,
                                  const mdfe::DateTime& agora);

} // namespace varmet::report
