#pragma once

// Document-status request (consSitMDFe) and its answer (retConsSitMDFe).

#include "mdfe/CodigosComuns.h"
#include "mdfe/Colecao.h"
#include "mdfe/EventoMDFe.h"
#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"
#include "mdfe/ProcMDFe.h"

#include <string>

namespace varmet::engine {

class TConsSitMDFe {
public:
    std::string Versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string chMDFe;

    mdfe::TGerador Gerador;

    // Writes the request; an invalid key adds "Chave do MDFe inválida". True with no alert.
    bool GerarXML();
};

// One procEventoMDFe found in the answer: its text, and the event and answer read from it (the
// query service records cancellations and closings from them).
class TRetEventoMDFeItem {
public:
    std::string XML;
    mdfe::TRetEventoMDFe RetEventoMDFe;
    // The item is what its text says.
    bool operator==(const TRetEventoMDFeItem& o) const { return XML == o.XML; }
};

class TRetConsSitMDFe {
public:
    std::string versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string chMDFe;
    mdfe::TProcMDFe protMDFe;   // the authorisation protocol (cStat 100, 150, 101 or 132)
    std::string XMLprotMDFe;    // its element text, as received
    mdfe::Collection<TRetEventoMDFeItem> procEventoMDFe;

    mdfe::TLeitor Leitor;

    bool LerXml();
    bool LerXml(std::string texto);
};

} // namespace varmet::engine
