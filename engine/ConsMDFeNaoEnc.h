#pragma once

// Open-manifests request (consMDFeNaoEnc) and its answer (retConsMDFeNaoEnc).

#include "mdfe/CodigosComuns.h"
#include "mdfe/Colecao.h"
#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"

#include <string>

namespace varmet::engine {

class TConsMDFeNaoEnc {
public:
    std::string Versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string CNPJCPF; // CNPJ (14) or CPF (11) of the issuer

    mdfe::TGerador Gerador;

    // The service text keeps its accents ("CONSULTAR NÃO ENCERRADOS"), so accent stripping is
    // switched off in Gerador for this message.
    bool GerarXML();
};

class TInfMDFeNaoEncItem {
public:
    std::string chMDFe;
    std::string nProt;
    bool operator==(const TInfMDFeNaoEncItem&) const = default;
};

class TRetConsMDFeNaoEnc {
public:
    std::string versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    mdfe::Collection<TInfMDFeNaoEncItem> InfMDFe;

    mdfe::TLeitor Leitor;

    bool LerXml();
    bool LerXml(std::string texto);
};

} // namespace varmet::engine
