/*
 * Plain value types for the air, water and rail modal groups; each starts with empty text, zero
 * numbers and the enum defaults shown here, and compares member by member through its defaulted
 * operator==.
 */
#pragma once

// Air, water and rail modals (tags aereo, aquav, ferrov).

#include "mdfe/CodigosComuns.h"
#include "mdfe/Colecao.h"
#include "mdfe/DateTime.h"
#include "mdfe/Decimal.h"

#include <string>

namespace varmet::mdfe {

class Taereo {
public:
    // Every air field except dVoo is held as text, the codes included.
    std::string nac;
    std::string matr;
    std::string nVoo;
    std::string cAerEmb;
    std::string cAerDes;
    DateTime dVoo; // date part used
    bool operator==(const Taereo&) const = default;
};

// Terminal, convoy-vessel and empty-unit items are code-and-name or id-and-type pairs, each kind
// kept in its own list on Taquav.
class TinfTermCarregCollectionItem {
public:
    std::string cTermCarreg;
    std::string xTermCarreg;
    bool operator==(const TinfTermCarregCollectionItem&) const = default;
};
using TinfTermCarregCollection = Collection<TinfTermCarregCollectionItem>;

class TinfTermDescarregCollectionItem {
public:
    std::string cTermDescarreg;
    std::string xTermDescarreg;
    bool operator==(const TinfTermDescarregCollectionItem&) const = default;
};
using TinfTermDescarregCollection = Collection<TinfTermDescarregCollectionItem>;

class TinfEmbCombCollectionItem {
public:
    std::string cEmbComb;
    std::string xBalsa;
    bool operator==(const TinfEmbCombCollectionItem&) const = default;
};
using TinfEmbCombCollection = Collection<TinfEmbCombCollectionItem>;

class TinfUnidCargaVaziaCollectionItem {
public:
    std::string idUnidCargaVazia;
    // Starts at ucContainer, like tpUnidCarga on loaded cargo units.
    TpcnUnidCarga tpUnidCargaVazia = TpcnUnidCarga::ucContainer;
    bool operator==(const TinfUnidCargaVaziaCollectionItem&) const = default;
};
using TinfUnidCargaVaziaCollection = Collection<TinfUnidCargaVaziaCollectionItem>;

class TinfUnidTranspVaziaCollectionItem {
public:
    std::string idUnidTranspVazia;
    TpcnUnidTransp tpUnidTranspVazia = TpcnUnidTransp::utRodoTracao;
    bool operator==(const TinfUnidTranspVaziaCollectionItem&) const = default;
};
using TinfUnidTranspVaziaCollection = Collection<TinfUnidTranspVaziaCollectionItem>;

class Taquav {
public:
    std::string CNPJAgeNav; // layout 1.00 only
    std::string irin;       // layout 3.00 only
    std::string tpEmb;
    std::string cEmbar;
    std::string xEmbar;
    std::string nViagem; // tag nViag
    std::string cPrtEmb;
    std::string cPrtDest;
    std::string prtTrans;
    // tpNav stays tnInterior until a code is read.
    TTipoNavegacao tpNav = TTipoNavegacao::tnInterior;
    // The five lists start empty and are independent: nothing here ties an empty unit to a
    // terminal.
    TinfTermCarregCollection infTermCarreg;
    TinfTermDescarregCollection infTermDescarreg;
    TinfEmbCombCollection infEmbComb;
    TinfUnidCargaVaziaCollection infUnidCargaVazia;
    TinfUnidTranspVaziaCollection infUnidTranspVazia;
    std::string MMSI; // Maritime Mobile Service Identity of the vessel (layout 3.00)
    bool operator==(const Taquav&) const = default;
};

class TvagCollectionItem {
public:
    Decimal pesoBC;
    Decimal pesoR;
    // A wagon's serie is text, unlike the int series of the paper documents.
    std::string tpVag;
    std::string serie;
    int nVag = 0;
    int nSeq = 0;
    Decimal TU;
    bool operator==(const TvagCollectionItem&) const = default;
};
using TvagCollection = Collection<TvagCollectionItem>;

class Tferrov {
public:
    std::string xPref;
    DateTime dhTrem;
    std::string xOri;
    std::string xDest;
    // qVag is a separate count; nothing in this type keeps it equal to the size of vag.
    int qVag = 0;
    TvagCollection vag;
    bool operator==(const Tferrov&) const = default;
};

} // namespace varmet::mdfe
