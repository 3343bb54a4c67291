/*
 * Fills the current-company object from EMPRESA and looks up its state's IBGE code through the
 * data module's scratch queries. It also resets the object, computes the next company number and
 * checks the state abbreviation. Texts are trimmed of leading and trailing blanks and control
 * bytes. Each scratch query is closed before use and, through the Fechar guard, on every exit,
 * exceptions included. dtm() throws while no data module is attached, so each query method needs
 * setDataModule to have been called first.
 */
#include "data/EmitenteClass.h"

#include "config/Dialogos.h"
#include "data/DtmDefault.h"

#include <stdexcept>

namespace varmet::data {

namespace {

// Treats every byte up to ' ' as blank, so tabs, CR, LF and NUL go too: "  SP\r\n" becomes "SP",
// and an all-blank string becomes "". The unsigned cast keeps bytes above 127, such as accented
// letters, from counting as blanks.
std::string aparado(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Closes a borrowed scratch query on every way out.
struct Fechar {
    DataSet& q;
    // Swallows any exception, since a destructor that throws while an exception is already
    // unwinding would end the program.
    ~Fechar() {
        try {
            q.close();
        } catch (...) {
        }
    }
};

} // namespace

void TEmitenteClass::Clear() {
    ID = -1;
    CNPJ.clear();
    // After Clear the name is a non-empty placeholder; GetEmpresa's not-found path empties it
    // instead.
    RAZAO_SOCIAL = "EMPRESA: Null";
    for (std::string* s : {&FANTASIA, &IE, &IE_ST, &IM, &CNAE, &LCP116, &ENDERECO, &ENDERECO_NUMERO,
                           &ENDERECO_COMPLEMENTO, &BAIRRO, &CEP, &idUf_, &WEBSITE, &EMAIL,
                           &TELEFONE, &RESPONSAVEL, &LOGOTIPO_LOCAL}) {
        s->clear();
    }
    ID_CIDADE_IBGE = -1;
    idUfIbge_ = 0;
    CTE_ID_SERIE = -1;
    CTEOS_ID_SERIE = -1;
    MDFE_ID_SERIE = -1;
    NFE_ID_SERIE = -1;
    NFSE_ISS_ALIQUOTA = mdfe::Decimal(0);
    INDICADOR_ATIVIDADE = -1;
    REGIME_TRIBUTARIO = -1;
    SIMPLES_ALIQ_CREDITO = mdfe::Decimal(0);
}

TdtmDefault& TEmitenteClass::dtm() const {
    if (!dtm_) throw std::runtime_error("Não há conexão com o banco de dados.");
    return *dtm_;
}

std::string TEmitenteClass::ID_UF() const {
    // idUf_ is written only here in Clear and through setID_UF, which trims. A cleared object
    // therefore throws here.
    if (aparado(idUf_).empty()) {
        throw std::runtime_error("Erro!!! Não foi possível estabeler a UF do Emissor");
    }
    return idUf_;
}

void TEmitenteClass::setID_UF(const std::string& uf) { idUf_ = aparado(uf); }

// Reads ID_UF first, so a blank state throws before the query is touched. MAX collapses any
// duplicate state rows into a single value, and a result with no row stores and returns 0.
int TEmitenteClass::ID_UF_IBGE() {
    const std::string uf = ID_UF();
    DataSet& q = dtm().qryTmp1;
    // Closes the query in case an earlier user left it open, so setSql and setParam act on a
    // closed query.
    q.close();
    Fechar fechar{q};
    q.setSql("select MAX(CODIBGE) from CIDADES_UF where ID_CIDADES_UF = :ID_CIDADES_UF");
    q.setParam("ID_CIDADES_UF", uf);
    q.open();
    idUfIbge_ = q.isEmpty() ? 0 : q.field(0).asInteger();
    return idUfIbge_;
}

// For example, a highest ID_EMPRESA of 7 gives 8.
int TEmitenteClass::GetNewID() {
    return static_cast<int>(dtm().ConsultarNumero("select MAX(ID_EMPRESA) as ID from EMPRESA")) + 1;
}

void TEmitenteClass::GetEmpresa(int AID_EMPRESA) {
    TdtmDefault& m = dtm();
    DataSet& q = m.qryTmp;
    q.close();
    Fechar fechar{q};
    q.setSql("SELECT * FROM EMPRESA WHERE ID_EMPRESA = :ID_EMPRESA");
    q.setParam("ID_EMPRESA", std::int64_t{AID_EMPRESA});
    q.open();
    // ID stays −1 after Clear, so Iniciada() is false. Emptying RAZAO_SOCIAL tells this case apart
    // from a fresh Clear.
    if (q.isEmpty()) {
        Clear();
        RAZAO_SOCIAL.clear();
        q.close();
        m.dialogos().mensagem(
            "Empresa não Localizada! Processo \"Iniciar Empresa\", favor informar ao Suporte!",
            "Iniciar Empresa", config::Icone::Aviso);
        return;
    }
    auto texto = [&](const char* campo) { return aparado(q.field(campo).asString()); };
    auto inteiro = [&](const char* campo) { return q.field(campo).asInteger(); };
    ID = inteiro("ID_EMPRESA");
    RAZAO_SOCIAL = texto("RAZAOSOCIAL");
    FANTASIA = texto("NOMEFANTASIA");
    CNPJ = texto("CNPJ");
    IE = texto("IE_ESTADUAL");
    IE_ST = texto("IE_ESTADUAL_ST");
    IM = texto("IE_MUNICIPAL");
    CNAE = texto("CNAE_FISCAL");
    LCP116 = texto("NFSE_LCP116");
    ENDERECO = texto("ENDERECO");
    ENDERECO_NUMERO = texto("NUMERO");
    ENDERECO_COMPLEMENTO = texto("COMPLEMENTO");
    BAIRRO = texto("BAIRRO");
    CEP = texto("CEP");
    ID_CIDADE_IBGE = inteiro("ID_CIDADES_IBGE");
    // The state lookup uses qryTmp1, not qryTmp, so the current EMPRESA row stays open for the
    // reads that follow. A blank state throws here, and the fields read above keep their new
    // values.
    setID_UF(texto("ID_CIDADES_UF"));
    ID_UF_IBGE();
    WEBSITE = texto("WEBSITE");
    EMAIL = texto("EMAIL");
    TELEFONE = texto("TELEFONE");
    RESPONSAVEL = texto("RESPONSAVEL");
    LOGOTIPO_LOCAL = texto("LOGOTIPO_LOCAL");
    CTE_ID_SERIE = inteiro("CTE_ID_SERIE");
    CTEOS_ID_SERIE = inteiro("CTEOS_ID_SERIE");
    MDFE_ID_SERIE = inteiro("MDFE_ID_SERIE");
    NFE_ID_SERIE = inteiro("NFE_ID_SERIE");
    NFSE_ISS_ALIQUOTA = q.field("NFSE_PCISSQN").asDecimal();
    INDICADOR_ATIVIDADE = inteiro("ID_INDICADOR_ATIVIDADE");
    REGIME_TRIBUTARIO = inteiro("ID_REGIME");
    SIMPLES_ALIQ_CREDITO = q.field("SIMPLES_ALIQ_CREDITO").asDecimal();
}

} // namespace varmet::data
