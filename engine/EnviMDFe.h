#pragma once

// The batch that carries signed manifests (enviMDFe) and its answer (retEnviMDFe).

#include "mdfe/CodigosComuns.h"
#include "mdfe/DateTime.h"
#include "mdfe/Leitor.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varmet::engine {

// Largest batch the reception service accepts, in characters.
inline constexpr std::size_t kTamanhoMaximoEnviMDFe = 1048576;

// The enviMDFe text, without line breaks: root with the MDF-e namespace and the service
// version, idLote, then the MDFe element of each signed manifest (its XML declaration and any
// mdfeProc wrapper left out).
std::string GerarEnviMDFe(std::string_view versao, std::string_view idLote,
                          const std::vector<std::string>& xmlsAssinados);

class TInfREC {
public:
    std::string nRec;
    mdfe::DateTime dhRecbto;
    int tMed = 0;
};

class TretEnvMDFe {
public:
    std::string versao;
    mdfe::TpcnTipoAmbiente tpAmb = mdfe::TpcnTipoAmbiente::taProducao;
    int cUF = 0;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    TInfREC infRec;

    mdfe::TLeitor Leitor;

    bool LerXml();
    bool LerXml(std::string texto);
};

} // namespace varmet::engine
