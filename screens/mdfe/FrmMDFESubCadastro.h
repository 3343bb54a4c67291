#pragma once

// Base of the manifest's sub-forms (documents, units, insurance, trailers, toll vouchers): a
// record screen on one detail set of the manifest that posts its row into the entry screen's
// pending transaction and never commits nor rolls back; only the entry screen does.

#include "ui/FrmDefaultCadastro.h"
#ifndef Q_MOC_RUN // moc cannot read the standard headers the core uses
#include "data/DataSet.h"
#endif

#include <memory>

class QComboBox;

namespace varmet::data {
class Connection;
}

namespace varmet::screens {

// A state list (an empty item, then the states' codes from CIDADES_UF).
QComboBox* NovoComboUF(QWidget* pai, data::Connection& cnx);

class TfrmMDFESubCadastro : public ui::TfrmDefaultCadastro {
    Q_OBJECT
public:
    TfrmMDFESubCadastro(data::DataSet& ds, config::Dialogos* dialogos);

    // Moves the focus on (the value typed is stored), posts the row when it is being edited
    // and closes. An error becomes "Ocorreu o erro abaixo no processo, favor contactar
    // suporte!\r\n\r\n" + message and the form stays open.
    void Confirmar() override;
    // Cancels the row's pending insert (and, with CancelarEdicao, its pending edit); closes.
    void Cancelar() override;

    data::DataSet& Conjunto() const { return *ds_; }

    // Creates the form (without owner), appends a row to its set (the set's link fills the
    // parent's keys) and shows it modally; Alterar shows it on the set's current row.
    template <class T, class... Args> static void NovoForm(data::DataSet& ds, Args&&... args) {
        auto f = std::make_unique<T>(std::forward<Args>(args)...);
        f->setTipoOperacao(data::TOperacao::TIncluir);
        ds.append();
        f->exec();
    }
    template <class T, class... Args> static void AlterarForm(data::DataSet&, Args&&... args) {
        auto f = std::make_unique<T>(std::forward<Args>(args)...);
        f->setTipoOperacao(data::TOperacao::TEditar);
        f->AoAlterar();
        f->exec();
    }
    // What Alterar does before showing (document forms disable their key).
    virtual void AoAlterar() {}

protected:
    // Asked before posting; false keeps the form open without posting.
    virtual bool PodeConfirmar() { return true; }
    // A close after a failed "Confirmar" (Escape, the window's button) takes the "Retornar" /
    // "Cancelar" path: only this form's row is undone, never the entry screen's transaction.
    void Desfazer() override;
    bool CancelarEdicao = true;

private:
    data::DataSet* ds_;
};

} // namespace varmet::screens
