#pragma once

// One MDF-e event (cancellation, closing, driver or document inclusion, payment of the
// operation), its detail, and the authority's answer to it.

#include "mdfe/CodigosComuns.h"
#include "mdfe/Colecao.h"
#include "mdfe/DateTime.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MDFeNFF.h"
#include "mdfe/MDFeRodo.h"
#include "mdfe/ServicosMDFe.h"
#include "mdfe/Signature.h"
#include "mdfe/TipoEvento.h"

#include <string>

namespace varmet::mdfe {

// Errors of the event messages.
class EventoException : public ErroMDFe {
public:
    using ErroMDFe::ErroMDFe;
};

class TInfDocCollectionItem {
public:
    int cMunDescarga = 0;
    std::string xMunDescarga;
    std::string chNFe;
    bool operator==(const TInfDocCollectionItem&) const = default;
};
using TInfDocCollection = Collection<TInfDocCollectionItem>;

class TInfViagens {
public:
    int qtdViagens = 0;
    int nroViagem = 0;
    bool operator==(const TInfViagens&) const = default;
};

class TDetEvento {
public:
    std::string descEvento;
    std::string nProt; // authorisation protocol of the manifest
    DateTime dtEnc;    // closing date
    int cUF = 0;
    int cMun = 0;      // municipality of closing
    TIndicador indEncPorTerceiro = TIndicador::tiNao; // closed by someone other than the issuer
    std::string xJust; // justification
    std::string xNome; // driver
    std::string CPF;
    int cMunCarrega = 0;
    std::string xMunCarrega;
    TInfDocCollection infDoc;
    TInfViagens infViagens;
    TinfPagCollection infPag;
    bool operator==(const TDetEvento&) const = default;
};

class TInfEvento {
public:
    std::string Id; // "ID" + event code + access key + sequence; set by the writer
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJCPF; // author (the issuer)
    std::string chMDFe;
    DateTime dhEvento;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    std::string versaoEvento;
    TDetEvento detEvento;
    TinfSolicNFF infSolicNFF;
    TinfPAA infPAA;

    // The stored authority code, or, when it is 0, the first two digits of chMDFe (0 when they
    // are not a number).
    int cOrgao() const;
    void setCOrgao(int cOrgao) { cOrgao_ = cOrgao; }
    // Short description of the kind ("Cancelamento", "Encerramento", …).
    std::string DescEvento() const;
    // Event code of tpEvento ("110111"); empty outside the table.
    std::string TipoEvento() const;

    bool operator==(const TInfEvento&) const = default;

private:
    int cOrgao_ = 0;
};

// The authority's answer to one event.
class TRetInfEvento {
public:
    std::string Id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chMDFe;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    DateTime dhRegEvento;
    std::string nProt;
    std::string XML; // text of the answer's infEvento group
    std::string NomeArquivo;
    TSignature signature; // the authority's signature of its answer, when it signs it
    bool operator==(const TRetInfEvento&) const = default;
};
using TRetInfEventoCollectionItem = TRetInfEvento;
using TRetInfEventoCollection = Collection<TRetInfEvento>;

class TInfEventoCollectionItem {
public:
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
};
using TInfEventoCollection = Collection<TInfEventoCollectionItem>;

// The detail element of an MDF-e event kind ("evCancMDFe", …); empty for other kinds.
std::string ElementoDetalheEvento(TpcnTpEvento tpEvento);
// The schema of that detail (schevCancMDFe, …); schErro for other kinds.
TSchemaMDFe SchemaDetalheEvento(TpcnTpEvento tpEvento);

// Short description of an event kind (empty for kinds without one).
std::string DescEventoDe(TpcnTpEvento tpEvento);
// Description of an event kind for reports ("CANCELAMENTO DO MDF-e", …; "Não Definido" for the
// kinds without one).
std::string DescricaoTipoEvento(TpcnTpEvento tpEvento);

} // namespace varmet::mdfe
