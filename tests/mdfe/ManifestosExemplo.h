#pragma once

// Manifests used by the writer and reader tests: each one fills the groups its kind uses with
// values the official schemas accept.

#include "mdfe/EventoMDFe.h"
#include "mdfe/MDFe.h"

#include <string>

namespace varmet::testing {

// A valid access key of another document (model "57" CT-e, "55" NF-e, "58" MDF-e).
std::string ChaveExemplo(const std::string& modelo, int numero);

// Road manifest of a carrier with CT-e and every road group filled (trailers, drivers, CIOT,
// contractors, toll vouchers, payment, seals, insurance with endorsements, predominant product,
// download authorisations, additional information, technical responsible) and a signature.
void ManifestoRodoviarioCTe(mdfe::TMDFe& m);
// Own-cargo road manifest with NF-e (issuer without state registration), issued in the
// special NFF regime through an alternative authorisation platform.
void ManifestoRodoviarioNFe(mdfe::TMDFe& m);
// Water manifest: terminals, convoy, empty units, vessel identity, CT-e and transported MDF-e.
void ManifestoAquaviario(mdfe::TMDFe& m);
// Air manifest with a CT-e delivered in part.
void ManifestoAereo(mdfe::TMDFe& m);
// Rail manifest: train and wagons.
void ManifestoFerroviario(mdfe::TMDFe& m);

// Placeholder signature values (the schemas check their form, not the signature).
void AssinaturaExemplo(mdfe::TMDFe& m);
// The authority's protocol, signed, with the connection data and the QR code; after a first
// generation (the Id is taken from it).
void AutorizacaoExemplo(mdfe::TMDFe& m);

// The key of the manifest the example events refer to.
std::string ChaveEventoExemplo();
// An event of the kind with every field its detail takes (payments in all forms, the NFF and
// PAA groups); signed with placeholder values.
mdfe::TInfEventoCollectionItem& EventoExemplo(mdfe::TEventoMDFe& e, mdfe::TpcnTpEvento tipo);

} // namespace varmet::testing
