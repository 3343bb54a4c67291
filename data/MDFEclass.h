#pragma once

#include <string>

namespace varmet::data {

class TdtmDefault;
class TEmitenteClass;

// The manifest and event number generators (one process-wide instance). Each runs one
// statement in the scratch query qryTmp of TdtmDefault, closed before and after (also when the
// statement fails), for the current company and its configured MDF-e series. Numbers are the
// maximum + 1 read in the pending transaction, without locking: two workstations taking the same
// number meet at the primary key.
//
// Created empty at start-up, before the data modules; the manifest data module attaches the
// master data module and the current company when it is built (Vincular) and detaches them when
// it is destroyed. Until then the generators fail.
class TMDFEclass {
public:
    TMDFEclass() = default;
    TMDFEclass(const TMDFEclass&) = delete;
    TMDFEclass& operator=(const TMDFEclass&) = delete;

    // The master data module (its scratch query and current company); nullptr detaches.
    void Vincular(TdtmDefault* dtmDefault) { dtm_ = dtmDefault; }

    // Next free manifest number of the current company in its MDF-e series: maximum + 1; 1 when
    // the series has no manifest or the maximum + 1 is not positive. The default manifest
    // (series 10000) counts only when the company's series is 10000.
    int GetNEW_ID_MDFE() const;
    // Next ID_MDFE_EVENTO of manifest vID in series vID_SERIE of the current company.
    int GetNEW_ID_MDFE_EVENTO(int vID, int vID_SERIE) const;
    // Next SEQUENCIA of that manifest's events of type vTipo ("CANC", "ENC"): each type counts
    // on its own. The type goes into the statement as an SQL string literal (quotes doubled).
    int GetNEW_ID_MDFE_EVENTO_SEQUENCIA(int vID, int vID_SERIE, const std::string& vTipo) const;

private:
    TdtmDefault& dtm() const;
    const TEmitenteClass& emitente() const;

    TdtmDefault* dtm_ = nullptr;
};

} // namespace varmet::data
