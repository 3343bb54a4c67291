/*
 * Computes next numbers for manifests and their events from a MAX over the current company's rows,
 * read through the data module's scratch query. lerMaximo closes the query, sets the SQL, clears
 * parameters and opens it, and a Fechar guard closes it again on return or exception. Numeric ids
 * are written into the SQL text as digits and the event type as a quoted literal. evento and
 * GetNEW_ID_MDFE turn the result into maximum + 1, falling back to 1.
 */
#include "data/MDFEclass.h"

#include "data/DataSet.h"
#include "data/EmitenteClass.h"
#include "data/DtmDefault.h"
#include "data/SqlText.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace varmet::data {

namespace {

// Closes the scratch query when the generator leaves, also on an error.
struct Fechar {
    DataSet& ds;
    // Exceptions are swallowed because this destructor can run during unwinding, where a second
    // throw would end the program.
    ~Fechar() {
        try {
            ds.close();
        } catch (...) {
            // Closing a read-only query does not write; nothing to report.
        }
    }
};

// The single value of the statement: the maximum, or nothing when no row or a null came back.
struct Maximo {
    bool linha = false;
    bool nulo = true;
    std::int64_t valor = 0;
};

Maximo lerMaximo(DataSet& qry, const std::string& sql) {
    qry.close();
    Fechar fechar{qry};
    qry.setSql(sql);
    qry.clearParams();
    qry.open();
    Maximo m;
    m.linha = !qry.isEmpty();
    // linha and nulo are kept apart so callers can tell no row from a null maximum; both end up as
    // 1 below.
    if (m.linha && !qry.field(0).isNull()) {
        m.nulo = false;
        m.valor = qry.field(0).asInt64();
    }
    return m;
}

std::string inteiro(int v) { return std::to_string(v); }

int evento(const Maximo& m) {
    if (!m.linha) return 1;
    // A null maximum counts as 0, so the first event gets 1; the + 1 is done in 64 bits before the
    // cast to int.
    return static_cast<int>((m.nulo ? 0 : m.valor) + 1);
}

} // namespace

TdtmDefault& TMDFEclass::dtm() const {
    // Any generator called before Vincular, or after detaching with nullptr, throws logic_error
    // here.
    if (!dtm_) throw std::logic_error("TMDFEclass: no data module attached");
    return *dtm_;
}

const TEmitenteClass& TMDFEclass::emitente() const { return dtm().emitente(); }

int TMDFEclass::GetNEW_ID_MDFE() const {
    const auto& e = emitente();
    const Maximo m = lerMaximo(dtm().qryTmp, "SELECT MAX(ID_MDFE) FROM MDFE WHERE ID_EMPRESA = " +
                                                 inteiro(e.ID) + " AND ID_SERIE = " +
                                                 inteiro(e.MDFE_ID_SERIE));
    if (!m.linha || m.nulo) return 1;
    const std::int64_t proximo = m.valor + 1;
    // Out-of-range results fall back to 1: a maximum of INT_MAX gives 1, a maximum of -5 gives -4
    // and so 1.
    return proximo > 0 && proximo <= INT_MAX ? static_cast<int>(proximo) : 1;
}

int TMDFEclass::GetNEW_ID_MDFE_EVENTO(int vID, int vID_SERIE) const {
    return evento(lerMaximo(dtm().qryTmp,
                            "SELECT MAX(ID_MDFE_EVENTO) FROM MDFE_EVENTO WHERE ID_EMPRESA = " +
                                inteiro(emitente().ID) + " AND ID_MDFE = " + inteiro(vID) +
                                " AND ID_SERIE = " + inteiro(vID_SERIE)));
}

int TMDFEclass::GetNEW_ID_MDFE_EVENTO_SEQUENCIA(int vID, int vID_SERIE,
                                                const std::string& vTipo) const {
    return evento(lerMaximo(dtm().qryTmp,
                            "SELECT MAX(SEQUENCIA) FROM MDFE_EVENTO WHERE ID_EMPRESA = " +
                                inteiro(emitente().ID) + " AND ID_MDFE = " + inteiro(vID) +
                                " AND ID_SERIE = " + inteiro(vID_SERIE) +
                                " AND TIPO = " + QuotedLiteral(vTipo)));
}

} // namespace varmet::data
