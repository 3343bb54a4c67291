#pragma once

#include "mdfe/Decimal.h"

#include <string>

namespace varmet::data {

class TdtmDefault;

// The current company (emitente): one process-wide instance owned by the program, cleared at
// start, filled by GetEmpresa when the operator starts a company, cleared again when the work
// with it ends. A company is started when ID > 0. Texts are kept without leading and trailing
// blanks. The data module TdtmDefault attaches itself when it is built (its scratch queries and
// dialogs serve GetEmpresa and the state lookup).
class TEmitenteClass {
public:
    TEmitenteClass() { Clear(); }
    TEmitenteClass(const TEmitenteClass&) = delete;
    TEmitenteClass& operator=(const TEmitenteClass&) = delete;

    int ID;
    std::string CNPJ;
    std::string RAZAO_SOCIAL;
    std::string FANTASIA;
    std::string IE;
    std::string IE_ST;
    std::string IM;
    std::string CNAE;
    std::string LCP116;
    std::string ENDERECO;
    std::string ENDERECO_NUMERO;
    std::string ENDERECO_COMPLEMENTO;
    std::string BAIRRO;
    std::string CEP;
    int ID_CIDADE_IBGE;
    // ID_UF and ID_UF_IBGE: see the accessors below.
    std::string WEBSITE;
    std::string EMAIL;
    std::string TELEFONE;
    std::string RESPONSAVEL;
    std::string LOGOTIPO_LOCAL;
    int CTE_ID_SERIE;
    int CTEOS_ID_SERIE;
    int MDFE_ID_SERIE;
    int NFE_ID_SERIE;
    mdfe::Decimal NFSE_ISS_ALIQUOTA;
    int INDICADOR_ATIVIDADE;
    int REGIME_TRIBUTARIO;
    mdfe::Decimal SIMPLES_ALIQ_CREDITO;

    bool Iniciada() const { return ID > 0; }

    // Every property to its cleared value: ID −1, RAZAO_SOCIAL "EMPRESA: Null", other texts
    // empty, codes and series −1, rates and ID_UF_IBGE 0.
    void Clear();

    // Loads company AID_EMPRESA ("SELECT * FROM EMPRESA WHERE ID_EMPRESA = ..." in qryTmp,
    // closed before and after). Not found: cleared values with an empty RAZAO_SOCIAL and the
    // warning "Empresa não Localizada! ..." titled "Iniciar Empresa". A company without state
    // stops at the state lookup with the ID_UF error; what was read before keeps its new value.
    void GetEmpresa(int AID_EMPRESA);

    // The next company number: MAX(ID_EMPRESA) + 1, 1 for an empty table.
    int GetNewID();

    // The state abbreviation; fails with "Erro!!! Não foi possível estabeler a UF do Emissor"
    // when it is blank.
    std::string ID_UF() const;
    void setID_UF(const std::string& uf);
    // The IBGE code of the state, looked up in CIDADES_UF (qryTmp1) on every read and kept;
    // 0 when the state is not there. Reads ID_UF as above.
    int ID_UF_IBGE();
    // The value kept by the last lookup (0 when cleared), without querying.
    int ID_UF_IBGE_guardado() const { return idUfIbge_; }

    // Called by TdtmDefault when it is built and destroyed.
    void setDataModule(TdtmDefault* dtm) { dtm_ = dtm; }

private:
    TdtmDefault& dtm() const;

    std::string idUf_;
    int idUfIbge_ = 0;
    TdtmDefault* dtm_ = nullptr;
};

} // namespace varmet::data
