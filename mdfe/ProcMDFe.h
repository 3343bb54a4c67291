#pragma once

#include "mdfe/CodigosComuns.h"
#include "mdfe/DateTime.h"
#include "mdfe/Gerador.h"
#include "mdfe/ServicosMDFe.h"
#include "mdfe/Signature.h"

#include <string>

namespace varmet::mdfe {

// The authority's protocol of one manifest, and the builder of mdfeProc (the authorised
// manifest wrapped with its protocol). A non-empty nProt makes the MDF-e writer wrap the
// document in mdfeProc.
class TProcMDFe {
public:
    // Used only when both texts below are empty: the signed manifest is read from PathMDFe and
    // the protocol is rebuilt from the fields.
    std::string PathMDFe;
    std::string PathRetConsReciMDFe;
    std::string PathRetConsSitMDFe;

    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chMDFe;
    DateTime dhRecbto;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    std::string Id;           // attribute of infProt, when the authority gives one
    TSignature signature;     // the authority's signature of the protocol, when it signs it
    std::string ipTransmissor; // connection data the authority puts on mdfeProc
    std::string nPortaCon;
    std::string dhConexao;
    std::string Versao; // service version, e.g. "3.00"

    std::string XML_MDFe; // text of the signed manifest
    std::string XML_Prot; // text of the protMDFe element, as received

    TGerador Gerador;

    // Builds mdfeProc (with XML declaration) into Gerador.ArquivoFormatoXML from XML_MDFe and
    // XML_Prot; true when no alert was raised.
    bool GerarXML();

    // The protMDFe element rebuilt from the fields, without line breaks. versaoAtributo is the
    // whole attribute, e.g. versao="3.00". dhRecbto carries the UTC offset of the state of the
    // key, and the texts are XML-escaped.
    std::string XMLProtMDFe(std::string_view versaoAtributo) const;
    // The connection attributes for mdfeProc (each with a leading blank), those given only.
    std::string AtributosConexao() const;

    // The values; the generator is a work area, not part of the value.
    friend bool operator==(const TProcMDFe& a, const TProcMDFe& b) {
        return a.PathMDFe == b.PathMDFe && a.PathRetConsReciMDFe == b.PathRetConsReciMDFe &&
               a.PathRetConsSitMDFe == b.PathRetConsSitMDFe && a.tpAmb == b.tpAmb &&
               a.verAplic == b.verAplic && a.chMDFe == b.chMDFe && a.dhRecbto == b.dhRecbto &&
               a.nProt == b.nProt && a.digVal == b.digVal && a.cStat == b.cStat &&
               a.xMotivo == b.xMotivo && a.cMsg == b.cMsg && a.xMsg == b.xMsg && a.Id == b.Id &&
               a.signature == b.signature && a.ipTransmissor == b.ipTransmissor &&
               a.nPortaCon == b.nPortaCon && a.dhConexao == b.dhConexao &&
               a.Versao == b.Versao && a.XML_MDFe == b.XML_MDFe && a.XML_Prot == b.XML_Prot;
    }
};

// Escapes the five XML special characters and changes nothing else.
std::string EscapeXml(std::string_view text);

// The MDFe element of a text (from "<MDFe xmlns" to "</MDFe>"), without declaration or
// wrapper; empty when the text holds none.
std::string_view ExtractMDFeElement(std::string_view xml);

} // namespace varmet::mdfe
