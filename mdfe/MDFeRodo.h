#pragma once

// Road modal (tag rodo): transport-agency data, payments, toll vouchers, vehicles.

#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/Colecao.h"
#include "mdfe/DateTime.h"
#include "mdfe/Decimal.h"
#include "mdfe/MDFeLacres.h"

#include <optional>
#include <string>

namespace varmet::mdfe {

class TinfCIOTCollectionItem {
public:
    std::string CIOT;
    std::string CNPJCPF;
    bool operator==(const TinfCIOTCollectionItem&) const = default;
};
using TinfCIOTCollection = Collection<TinfCIOTCollectionItem>;

// Contract between the carrier and the contracting party (continued services).
class TinfContrato {
public:
    std::string NroContrato;
    Decimal vContratoGlobal;
    // Written when a number or a value is given.
    bool Informado() const { return !NroContrato.empty() || !vContratoGlobal.isZero(); }
    bool operator==(const TinfContrato&) const = default;
};

class TinfContratanteCollectionItem {
public:
    std::string xNome;
    std::string CNPJCPF;
    std::string idEstrangeiro; // when not empty it replaces CNPJCPF
    TinfContrato infContrato;
    bool operator==(const TinfContratanteCollectionItem&) const = default;
};
using TinfContratanteCollection = Collection<TinfContratanteCollectionItem>;

class TCompCollectionItem {
public:
    TComp tpComp = TComp::tcValePedagio;
    Decimal vComp;
    std::string xComp;
    bool operator==(const TCompCollectionItem&) const = default;
};
using TCompCollection = Collection<TCompCollectionItem>;

class TInfPrazoCollectionItem {
public:
    int nParcela = 0;
    DateTime dVenc; // date part used
    Decimal vParcela;
    bool operator==(const TInfPrazoCollectionItem&) const = default;
};
using TInfPrazoCollection = Collection<TInfPrazoCollectionItem>;

// Where the freight is paid: an electronic payment institution (CNPJIPEF), else a PIX key,
// else a bank and agency.
class TinfBanc {
public:
    std::string codBanco;
    std::string codAgencia;
    std::string CNPJIPEF; // when not empty it replaces the others
    std::string PIX;      // when not empty (and no CNPJIPEF) it replaces bank and agency
    bool operator==(const TinfBanc&) const = default;
};

// Payment of the freight contract.
class TinfPagCollectionItem {
public:
    std::string xNome;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    TCompCollection Comp;
    Decimal vContrato;
    TIndicador indAltoDesemp = TIndicador::tiNao; // manifest only: high-performance transport
    TIndPag indPag = TIndPag::ipVista;
    Decimal vAdiant;                                  // advance payment; 0 = not written
    TIndicador indAntecipaAdiant = TIndicador::tiNao; // the advance may be paid earlier
    TInfPrazoCollection infPrazo;
    std::optional<TTpAntecip> tpAntecip;
    TinfBanc infBanc;
    bool operator==(const TinfPagCollectionItem&) const = default;
};
using TinfPagCollection = Collection<TinfPagCollectionItem>;

class TdispCollectionItem {
public:
    std::string CNPJForn;
    std::string CNPJPg; // 14 characters: CNPJ; otherwise a CPF
    std::string nCompra;
    Decimal vValePed;
    std::optional<TTpValePed> tpValePed;
    bool operator==(const TdispCollectionItem&) const = default;
};
using TdispCollection = Collection<TdispCollectionItem>;

// Toll vouchers and the vehicle combination they were bought for.
class TvalePed {
public:
    TdispCollection disp;
    std::optional<TCategCombVeic> categCombVeic;
    bool operator==(const TvalePed&) const = default;
};

// Transport-agency data (layout 3.00).
class TinfANTT {
public:
    std::string RNTRC;
    TinfCIOTCollection infCIOT;
    TinfContratanteCollection infContratante;
    TvalePed valePed;
    TinfPagCollection infPag;
    bool operator==(const TinfANTT&) const = default;
};

// Owner of a vehicle that is not the issuer's.
class Tprop {
public:
    std::string CNPJCPF;
    std::string RNTRC;
    std::string xNome;
    std::string IE;
    std::string UF;
    TpcteProp tpProp = TpcteProp::tpTACAgregado;
    bool operator==(const Tprop&) const = default;
};

class TcondutorCollectionItem {
public:
    std::string xNome;
    std::string CPF;
    bool operator==(const TcondutorCollectionItem&) const = default;
};
using TcondutorCollection = Collection<TcondutorCollectionItem>;

// Traction vehicle.
class TveicTracao {
public:
    std::string cInt;
    std::string placa;
    std::string RENAVAM;
    int tara = 0; // kg
    int capKG = 0;
    int capM3 = 0;
    Tprop prop;
    TcondutorCollection condutor;
    TpcteTipoRodado tpRod = TpcteTipoRodado::trNaoAplicavel;
    TpcteTipoCarroceria tpCar = TpcteTipoCarroceria::tcNaoAplicavel;
    std::string UF;
    bool operator==(const TveicTracao&) const = default;
};

class TveicReboqueCollectionItem {
public:
    std::string cInt;
    std::string placa;
    std::string RENAVAM;
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    Tprop prop;
    TpcteTipoCarroceria tpCar = TpcteTipoCarroceria::tcNaoAplicavel;
    std::string UF;
    bool operator==(const TveicReboqueCollectionItem&) const = default;
};
using TveicReboqueCollection = Collection<TveicReboqueCollectionItem>;

class Trodo {
public:
    std::string RNTRC; // layout 1.00 only
    std::string CIOT;  // layout 1.00 only
    TinfANTT infANTT;
    TveicTracao veicTracao;
    TveicReboqueCollection veicReboque;
    TvalePed valePed; // layout 1.00 only
    std::string codAgPorto;
    TlacresCollection lacRodo;
    bool operator==(const Trodo&) const = default;
};

} // namespace varmet::mdfe
