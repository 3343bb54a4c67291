#pragma once

// Receipt request (consReciMDFe) and its answer (retConsReciMDFe) with the protocols of the
// documents of the batch.

#include "mdfe/CodigosComuns.h"
#include "mdfe/Colecao.h"
#include "mdfe/DateTime.h"
#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"
#include "mdfe/ServicosMDFe.h"

#include <string>
#include <string_view>

namespace varmet::engine {

class TConsReciDFe {
public:
    std::string Versao;
    std::string NameSpace{mdfe::kNamespaceMDFe};
    std::string tagGrupoMsg = "MDFe";
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string nRec;

    mdfe::TGerador Gerador;

    bool GerarXML();
};

// The protocol of one document of the batch.
class TProtDFeCollectionItem {
public:
    std::string XMLprotDFe; // the protocol element's text, as received
    std::string Id;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chDFe;
    mdfe::DateTime dhRecbto;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    bool operator==(const TProtDFeCollectionItem&) const = default;
};

class TRetConsReciDFe {
public:
    explicit TRetConsReciDFe(std::string_view sufixo = "MDFe") : sufixo_(sufixo) {}

    std::string versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    // Filled only when the batch was processed (cStat 104).
    mdfe::Collection<TProtDFeCollectionItem> ProtDFe;

    mdfe::TLeitor Leitor;

    bool LerXml();
    bool LerXml(std::string texto);

private:
    std::string sufixo_;
};

} // namespace varmet::engine
