#pragma once

// Service-status request (consStatServMDFe) and its answer (retConsStatServMDFe).

#include "mdfe/CodigosComuns.h"
#include "mdfe/DateTime.h"
#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"
#include "mdfe/ServicosMDFe.h"

#include <string>
#include <string_view>

namespace varmet::engine {

class TConsStatServ {
public:
    std::string Versao;                                    // service version, e.g. "3.00"
    std::string NameSpace{mdfe::kNamespaceMDFe};           // xmlns of the root
    std::string tagGrupoMsg = "MDFe";                      // suffix of the root's name
    bool GerarcUF = false;                                 // never for the MDF-e
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    int cUF = 0;

    mdfe::TGerador Gerador;

    // Writes the request into Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXML();
};

class TRetConsStatServ {
public:
    explicit TRetConsStatServ(std::string_view sufixo = "MDFe") : sufixo_(sufixo) {}

    std::string versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    mdfe::DateTime dhRecbto;
    int tMed = 0; // seconds
    mdfe::DateTime dhRetorno;
    std::string xObs;

    mdfe::TLeitor Leitor;

    // Reads Leitor.Arquivo (or the text given); false when the root is absent or a field cannot
    // be read, keeping what was read before.
    bool LerXml();
    bool LerXml(std::string texto);

private:
    std::string sufixo_;
};

} // namespace varmet::engine
