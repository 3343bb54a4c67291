/*
 * Confirming a sub-form posts only its own detail set; cancelling undoes only its own pending row.
 * Both close through `Encerrar` with FFecharOK set. `NovoComboUF` builds a state list from
 * CIDADES_UF.
 */
#include "screens/mdfe/FrmMDFESubCadastro.h"

#include "data/DataSet.h"

#include <QComboBox>

#include <stdexcept>

namespace varmet::screens {

namespace {
const char* kErroConfirmar = "Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n";
} // namespace

QComboBox* NovoComboUF(QWidget* pai, data::Connection& cnx) {
    auto* c = new QComboBox(pai);
    data::DataSet q(cnx, "ufs");
    q.setSql("SELECT ID_CIDADES_UF FROM CIDADES_UF ORDER BY ID_CIDADES_UF");
    q.open();
    // The leading empty item lets the combo start with no state chosen.
    c->addItem("");
    for (q.first(); !q.eof(); q.next())
        c->addItem(QString::fromStdString(q.field(0).asString()));
    return c;
}

TfrmMDFESubCadastro::TfrmMDFESubCadastro(data::DataSet& ds, config::Dialogos* dialogos)
    : ui::TfrmDefaultCadastro(&ds, nullptr, dialogos), ds_(&ds) {}

void TfrmMDFESubCadastro::Confirmar() {
    // Moving the focus on stores the value still in the current editor before posting.
    focusNextChild();
    if (!PodeConfirmar())
        return;
    FFecharOK = true;
    try {
        if (ds_->editing())
            ds_->post();
    } catch (const std::exception& e) {
        // The dataset's message is appended to the kErroConfirmar prefix; `Encerrar` is never
        // reached, so the form stays open.
        throw std::runtime_error(kErroConfirmar + std::string(e.what()));
    }
    FAlterado = true;
    Encerrar(QDialog::Accepted);
}

void TfrmMDFESubCadastro::Desfazer() {
    // An insert is always undone; an edit only while CancelarEdicao is true; any other state
    // leaves the set untouched.
    if (ds_->state() == data::DataSetState::Insert ||
        (CancelarEdicao && ds_->state() == data::DataSetState::Edit)) {
        ds_->cancel();
    }
}

void TfrmMDFESubCadastro::Cancelar() {
    focusNextChild();
    Desfazer();
    FFecharOK = true;
    FAlterado = false;
    Encerrar(QDialog::Rejected);
}

} // namespace varmet::screens
