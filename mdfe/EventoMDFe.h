#pragma once

// The event request (eventoMDFe) and the reading of events and of the authority's answers
// (retEventoMDFe, also inside procEventoMDFe).

#include "mdfe/Gerador.h"
#include "mdfe/InfEvento.h"
#include "mdfe/Leitor.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace varmet::mdfe {

class TEventoMDFe {
public:
    TGerador Gerador;
    std::int64_t idLote = 0; // "yymmddhhmm" no longer fits in 32 bits
    TInfEventoCollection Evento;
    std::string Versao = "3.00"; // layout version of the event
    std::string Erro;            // why the last reading stopped early; empty when it did not

    // Writes the first item of Evento into Gerador.ArquivoFormatoXML. True when the alert list
    // is empty (it is not cleared here). Never throws.
    bool GerarXML();
    // Read an event document (eventoMDFe or procEventoMDFe) and append one item to Evento.
    // False when the text holds no event or a value cannot be read (the reason in Erro).
    bool LerXML(const std::filesystem::path& CaminhoArquivo);
    bool LerXMLFromString(const std::string& AXML);
    // chMDFe of the first item + "-can-eve.xml", "-ped-eve.xml" or "-inc-eve.xml"; other kinds
    // throw EventoException.
    std::string ObterNomeArquivo(TpcnTpEvento tpEvento) const;
};

class TRetEventoMDFe {
public:
    TLeitor Leitor;
    std::int64_t idLote = 0;
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEventoCollection retEvento;
    std::string XML;
    // Why the last LerXml stopped early (a malformed value, a code outside its table); empty
    // when it did not.
    std::string Erro;

    // Reads Leitor.Arquivo: the event (when present) and the answer. False when the text holds
    // neither or a value cannot be converted (what was read before stays, the reason in Erro).
    bool LerXml();

private:
    bool lerEvento();
    bool lerRetorno();
};

} // namespace varmet::mdfe
