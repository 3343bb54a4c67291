#pragma once

// Insurance, totals, download authorisations, additional and technical-responsible data,
// the QR-code group and the predominant product.

#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/Colecao.h"
#include "mdfe/Decimal.h"

#include <string>

namespace varmet::mdfe {

class TAverCollectionItem {
public:
    std::string nAver;
    bool operator==(const TAverCollectionItem&) const = default;
};
using TAverCollection = Collection<TAverCollectionItem>;

// One insurance.
class TSegCollectionItem {
public:
    TRspSegMDFe respSeg = TRspSegMDFe::rsEmitente;
    std::string CNPJCPF; // responsible party when it is the service taker
    std::string xSeg;    // insurer name
    std::string CNPJ;    // insurer
    std::string nApol;
    TAverCollection aver;
    bool operator==(const TSegCollectionItem&) const = default;
};
using TSegCollection = Collection<TSegCollectionItem>;

class Ttot {
public:
    int qCTe = 0;
    int qCT = 0;
    int qNFe = 0;
    int qNF = 0;
    int qMDFe = 0;
    Decimal vCarga;
    TUnidMed cUnid = TUnidMed::uKG; // the MDF-e weighs in kg (01) or t (02) only
    Decimal qCarga;
    bool operator==(const Ttot&) const = default;
};

// A party authorised to download the XML.
class TautXMLCollectionItem {
public:
    std::string CNPJCPF;
    bool operator==(const TautXMLCollectionItem&) const = default;
};
using TautXMLCollection = Collection<TautXMLCollectionItem>;

class TinfAdic {
public:
    std::string infAdFisco;
    std::string infCpl;
    bool operator==(const TinfAdic&) const = default;
};

// Technical responsible. The writer takes the CSRT from its own settings; the reader fills
// idCSRT and hashCSRT from the XML.
class TinfRespTec {
public:
    std::string CNPJ;
    std::string xContato;
    std::string email;
    std::string fone;
    int idCSRT = 0;
    std::string hashCSRT;
    bool operator==(const TinfRespTec&) const = default;
};

class TinfMDFeSupl {
public:
    std::string qrCodMDFe;
    bool operator==(const TinfMDFeSupl&) const = default;
};

class TinfLocal {
public:
    int CEP = 0;
    Decimal latitude;
    Decimal longitude;

    // A CEP or either coordinate is given.
    bool Informado() const { return CEP > 0 || !latitude.isZero() || !longitude.isZero(); }

    bool operator==(const TinfLocal&) const = default;
};

// Predominant product (layout 3.00).
class TprodPred {
public:
    TCarga tpCarga = TCarga::tcGranelSolido;
    std::string xProd;
    std::string cEAN;
    std::string NCM;
    TinfLocal infLocalCarrega;
    TinfLocal infLocalDescarrega;
    bool operator==(const TprodPred&) const = default;
};

} // namespace varmet::mdfe
