/*
 * Plain value types whose nesting follows the XML: TinfDoc holds the municipality list, each
 * municipality holds five document lists, and document items hold transport units, which hold
 * seals and cargo units with seals of their own. Every list starts empty and every scalar at the
 * default given here, so a group the reader never finds keeps these values. The defaulted
 * operator== compares all members in declaration order with their own ==, so it reaches down
 * through every nested list.
 */
#pragma once

// Documents carried, grouped by unloading municipality (tag infDoc), with their transport and
// cargo units, seals and dangerous goods.

#include "mdfe/CodigosComuns.h"
#include "mdfe/Colecao.h"
#include "mdfe/DateTime.h"
#include "mdfe/Decimal.h"
#include "mdfe/MDFeLacres.h"

#include <string>

namespace varmet::mdfe {

// A cargo unit inside a transport unit; tpUnidCarga stays ucContainer until a code is read.
class TinfUnidCargaCollectionItem {
public:
    TpcnUnidCarga tpUnidCarga = TpcnUnidCarga::ucContainer;
    std::string idUnidCarga;
    TlacresCollection lacUnidCarga;
    Decimal qtdRat;
    bool operator==(const TinfUnidCargaCollectionItem&) const = default;
};
using TinfUnidCargaCollection = Collection<TinfUnidCargaCollectionItem>;

// A transport unit; its seals and its cargo units are separate lists, and both this item and each
// cargo unit carry their own qtdRat.
class TinfUnidTranspCollectionItem {
public:
    TpcnUnidTransp tpUnidTransp = TpcnUnidTransp::utRodoTracao;
    std::string idUnidTransp;
    TlacresCollection lacUnidTransp;
    TinfUnidCargaCollection infUnidCarga;
    Decimal qtdRat;
    bool operator==(const TinfUnidTranspCollectionItem&) const = default;
};
using TinfUnidTranspCTeCollection = Collection<TinfUnidTranspCollectionItem>;

// Dangerous goods.
class TPeriCollectionItem {
public:
    // All six dangerous-goods fields, the quantities included, are kept as text, not as Decimal.
    std::string nONU;
    std::string xNomeAE;
    std::string xClaRisco;
    std::string grEmb;
    std::string qTotProd;
    std::string qVolTipo;
    bool operator==(const TPeriCollectionItem&) const = default;
};
using TPeriCTeCollection = Collection<TPeriCollectionItem>;

class TinfEntregaParcial {
public:
    // Both quantities start at the Decimal default, and this group exists on every CT-e item
    // whether or not the XML has it.
    Decimal qtdTotal;
    Decimal qtdParcial;
    bool operator==(const TinfEntregaParcial&) const = default;
};

// An NF-e delivered of a CT-e rendered in part.
class TinfNFePrestParcialCollectionItem {
public:
    std::string chNFe;
    bool operator==(const TinfNFePrestParcialCollectionItem&) const = default;
};
using TinfNFePrestParcialCollection = Collection<TinfNFePrestParcialCollectionItem>;

class TinfCTeCollectionItem {
public:
    std::string chCTe;
    std::string SegCodBarra;
    // indReentrega is kept as text, as on the NF-e and transported MDF-e items, not as a coded
    // enum.
    std::string indReentrega;
    // The transport-unit list type is shared by the CT-e, CT, NF-e, NF and transported MDF-e
    // items, despite the CTe in its name.
    TinfUnidTranspCTeCollection infUnidTransp;
    TPeriCTeCollection peri;
    TinfEntregaParcial infEntregaParcial;
    TIndicador indPrestacaoParcial = TIndicador::tiNao; // the service is rendered in part
    TinfNFePrestParcialCollection infNFePrestParcial;
    bool operator==(const TinfCTeCollectionItem&) const = default;
};
using TinfCTeCollection = Collection<TinfCTeCollectionItem>;

// Paper CT (layout 1.00).
class TinfCTCollectionItem {
public:
    std::string nCT;
    // serie and subser are int, so in the model an absent value and 0 cannot be told apart.
    int serie = 0;
    int subser = 0;
    DateTime dEmi;
    Decimal vCarga;
    TinfUnidTranspCTeCollection infUnidTransp;
    bool operator==(const TinfCTCollectionItem&) const = default;
};
using TinfCTCollection = Collection<TinfCTCollectionItem>;

class TinfNFeCollectionItem {
public:
    std::string chNFe;
    std::string SegCodBarra;
    std::string indReentrega;
    TinfUnidTranspCTeCollection infUnidTransp;
    TPeriCTeCollection peri;
    bool operator==(const TinfNFeCollectionItem&) const = default;
};
using TinfNFeCollection = Collection<TinfNFeCollectionItem>;

// Paper NF (layout 1.00).
class TinfNFCollectionItem {
public:
    std::string CNPJ;
    std::string UF;
    int nNF = 0;
    int serie = 0;
    DateTime dEmi;
    Decimal vNF;
    int PIN = 0;
    TinfUnidTranspCTeCollection infUnidTransp;
    bool operator==(const TinfNFCollectionItem&) const = default;
};
using TinfNFCollection = Collection<TinfNFCollectionItem>;

class TinfMDFeTranspCollectionItem {
public:
    std::string chMDFe;
    std::string indReentrega;
    TinfUnidTranspCTeCollection infUnidTransp;
    TPeriCTeCollection peri;
    bool operator==(const TinfMDFeTranspCollectionItem&) const = default;
};
using TinfMDFeTranspCollection = Collection<TinfMDFeTranspCollectionItem>;

// One unloading municipality and its documents.
class TinfMunDescargaCollectionItem {
public:
    // cMunDescarga is an int, so leading zeros of a code do not survive in the model.
    int cMunDescarga = 0;
    std::string xMunDescarga;
    TinfCTeCollection infCTe;
    TinfCTCollection infCT;
    TinfNFeCollection infNFe;
    TinfNFCollection infNF;
    TinfMDFeTranspCollection infMDFeTransp;
    bool operator==(const TinfMunDescargaCollectionItem&) const = default;
};
using TinfMunDescargaCollection = Collection<TinfMunDescargaCollectionItem>;

class TinfDoc {
public:
    // The only member: all unloading data hangs from this list.
    TinfMunDescargaCollection infMunDescarga;
    bool operator==(const TinfDoc&) const = default;
};

} // namespace varmet::mdfe
