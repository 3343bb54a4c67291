#pragma once

// Reader of the MDF-e XML (a bare MDFe or an mdfeProc with its protocol) into a fresh TMDFe.
// It validates nothing: absent fields read as empty, 0 or the zero date-time, and codes outside
// a table become the table's first value.

#include "mdfe/Leitor.h"
#include "mdfe/MDFe.h"

namespace varmet::mdfe {

class TMDFeR {
public:
    explicit TMDFeR(TMDFe& mdfe) : MDFe(mdfe) {}

    TLeitor Leitor; // the caller puts the XML into it (setArquivo / CarregarArquivo)
    TMDFe& MDFe;    // not owned; expected fresh (lists are appended to)

    // Fills MDFe from Leitor.Arquivo and returns true. What infMDFe holds is read from the
    // first infMDFe element only (the one a signature must cover); the signature, the supplement
    // and the protocol from the whole text. Throws ErroMDFe "Não encontrei o atributo: Id" /
    // "... versao" when infMDFe lacks them, when infMDFe is not closed (a cut document), and for
    // malformed dates and numbers (what was read before stays in the model).
    bool LerXml();

private:
    void lerIde();
    void lerEmit();
    void lerInfModal();
    void lerRodo();
    void lerVeiculo(bool reboque);
    void lerProp(Tprop& prop);
    void lerAereo();
    void lerAquav();
    void lerFerrov();
    void lerInfDoc();
    void lerUnidadesTransporte(int nivel, TinfUnidTranspCTeCollection& unidades);
    void lerPerigosos(int nivel, TPeriCTeCollection& peri);
    void lerSeg();
    void lerProdPred();
    void lerTotLacresAutXml();
    void lerInfAdicRespTec();
    void lerAssinatura();
    void lerSuplEProtocolo();

    double versao_ = 0;
};

} // namespace varmet::mdfe
