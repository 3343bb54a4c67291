/*
 * Edits one toll voucher of the manifest as a single form whose edits are all bound to
 * tabMDFE_VALEPEDAGIO fields. The only step before saving is a yes/no question: its wording
 * depends on whether a row is being included or altered, and the answer comes from the dialogs
 * object when one was given and from a Qt dialog on this form otherwise.
 */
#include "screens/mdfe/FrmMDFEvalepedagioCADASTRO.h"

#include "config/Dialogos.h"
#include "data/DtmMDFE.h"
#include "ui/DialogosQt.h"
#include "ui/LigacaoCampo.h"
#include "ui/MascarasEdit.h"
#include "ui/ValidadoresEntrada.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varmet::screens {

TfrmMDFEvalepedagioCADASTRO::TfrmMDFEvalepedagioCADASTRO(data::TdtmMDFE& dtm,
                                                         config::Dialogos* dialogos)
    : TfrmMDFESubCadastro(dtm.tabMDFE_VALEPEDAGIO, dialogos) {
    setWindowTitle("Vale pedágio");
    data::DataSet& ds = dtm.tabMDFE_VALEPEDAGIO;
    auto* grupo = new QGroupBox("Vale Pedágio", tabDefault);
    (new QVBoxLayout(tabDefault))->addWidget(grupo);
    auto* f = new QFormLayout(grupo);
    // Each edit is named "edt" plus its field and bound to that field.
    const auto edit = [&](const char* campo) {
        auto* e = new QLineEdit(grupo);
        e->setObjectName(QString("edt") + campo);
        ui::LigarEdit(*e, ds, campo);
        return e;
    };
    edtCNPJFORN = edit("CNPJFORN");
    ui::LigarMascara(*edtCNPJFORN, ui::MascaraEdit::CNPJ);
    edtNCOMPRA = edit("NCOMPRA");
    ui::EntradaSomenteDigitos(*edtNCOMPRA); // the layout's purchase number is digits
    edtCNPJPG = edit("CNPJPG");
    // The payer's document accepts either a CPF or a CNPJ mask, unlike the supplier's, which is
    // CNPJ only.
    ui::LigarMascara(*edtCNPJPG, ui::MascaraEdit::CPFCNPJ);
    edtVALOR = edit("VALOR");
    f->addRow("CNPJ da Empresa Fornecedora do Vale Pedágio*", edtCNPJFORN);
    f->addRow("Número do Comprovante de Compra*", edtNCOMPRA);
    f->addRow("Documento do responsável pelo pagamanento", edtCNPJPG);
    f->addRow("Valor do Vale Pedágio*", edtVALOR);
}

// Returns the operator's answer directly; no field of the voucher is checked here.
bool TfrmMDFEvalepedagioCADASTRO::PodeConfirmar() {
    const std::string pergunta = TipoOperacao() == data::TOperacao::TIncluir
                                     ? "Confirma inclusão do registro ?\r\n\r\n"
                                     : "Confirma alteração do registro ?\r\n\r\n";
    // A null dialogs pointer makes the question fall back to a Qt dialog parented to this form.
    if (dialogos())
        return dialogos()->perguntar(pergunta, "Confirmação!", true);
    return ui::DialogosQt(this).perguntar(pergunta, "Confirmação!", true);
}

void TfrmMDFEvalepedagioCADASTRO::Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    NovoForm<TfrmMDFEvalepedagioCADASTRO>(dtm.tabMDFE_VALEPEDAGIO, dtm, dialogos);
}

void TfrmMDFEvalepedagioCADASTRO::Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    AlterarForm<TfrmMDFEvalepedagioCADASTRO>(dtm.tabMDFE_VALEPEDAGIO, dtm, dialogos);
}

} // namespace varmet::screens
