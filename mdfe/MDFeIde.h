#pragma once

// Identification and issuer groups of the MDF-e (infMDFe attributes, ide, emit).

#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/Colecao.h"
#include "mdfe/DateTime.h"

#include <string>

namespace varmet::mdfe {

// Attributes of the infMDFe element.
class TinfMDFe {
public:
    std::string Id;     // "MDFe" + access key; set by the writer
    double versao = 0;  // layout version, 1.00 or 3.00

    // The version attribute as written: versao="1.00" when versao <= 0, otherwise the number
    // with two decimals ("3.00", "3.10").
    std::string VersaoStr() const;

    bool operator==(const TinfMDFe&) const = default;
};

class TinfMunCarregaCollectionItem {
public:
    int cMunCarrega = 0;
    std::string xMunCarrega;
    bool operator==(const TinfMunCarregaCollectionItem&) const = default;
};
using TinfMunCarregaCollection = Collection<TinfMunCarregaCollectionItem>;

class TinfPercursoCollectionItem {
public:
    std::string UFPer;
    bool operator==(const TinfPercursoCollectionItem&) const = default;
};
using TinfPercursoCollection = Collection<TinfPercursoCollectionItem>;

// Identification (tag ide).
class TIde {
public:
    int cUF = 0;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TTpEmitenteMDFe tpEmit = TTpEmitenteMDFe::teTransportadora;
    TTransportadorMDFe tpTransp = TTransportadorMDFe::ttNenhum;
    std::string modelo; // tag mod
    int serie = 0;
    int nMDF = 0;
    int cMDF = 0; // 0 or -1: generate
    int cDV = 0;
    TModalMDFe modal = TModalMDFe::moRodoviario;
    DateTime dhEmi;
    TpcnTipoEmissao tpEmis = TpcnTipoEmissao::teNormal;
    TpcnProcessoEmissao procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    std::string verProc;
    std::string UFIni;
    std::string UFFim;
    TinfMunCarregaCollection infMunCarrega;
    TinfPercursoCollection infPercurso;
    DateTime dhIniViagem;
    TIndicador indCanalVerde = TIndicador::tiNao;
    TIndicador indCarregaPosterior = TIndicador::tiNao;

    bool operator==(const TIde&) const = default;
};

class TenderEmit {
public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    int CEP = 0;
    std::string UF;
    std::string fone;
    std::string email;
    bool operator==(const TenderEmit&) const = default;
};

// Issuer (tag emit).
class Temit {
public:
    std::string CNPJCPF;
    std::string IE;
    std::string xNome;
    std::string xFant;
    TenderEmit enderEmit;
    bool operator==(const Temit&) const = default;
};

} // namespace varmet::mdfe
