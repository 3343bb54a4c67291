/*
 * Edits one trailer of the manifest as a single form whose widgets are all bound straight to
 * tabMDFE_REBOQUE fields; there is no check of its own before confirming, and Novo and Alterar
 * open it through the base class templates.
 */
#include "screens/mdfe/FrmMDFEreboqueCADASTRO.h"

#include "data/DtmMDFE.h"
#include "ui/LigacaoCampo.h"
#include "ui/ValidadoresEntrada.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varmet::screens {

TfrmMDFEreboqueCADASTRO::TfrmMDFEreboqueCADASTRO(data::TdtmMDFE& dtm, config::Dialogos* dialogos)
    : TfrmMDFESubCadastro(dtm.tabMDFE_REBOQUE, dialogos) {
    setWindowTitle("Reboque");
    data::DataSet& ds = dtm.tabMDFE_REBOQUE;
    auto* grupo = new QGroupBox("Reboque", tabDefault);
    (new QVBoxLayout(tabDefault))->addWidget(grupo);
    auto* f = new QFormLayout(grupo);
    // Each edit is named "edt" plus its field, e.g. "edtPLACA", and is bound to that field.
    const auto edit = [&](const char* campo) {
        auto* e = new QLineEdit(grupo);
        e->setObjectName(QString("edt") + campo);
        ui::LigarEdit(*e, ds, campo);
        return e;
    };
    edtINTT = edit("INTT");
    edtPLACA = edit("PLACA");
    // The plate edit accepts only letters and digits.
    ui::EntradaAlfanumerica(*edtPLACA);
    edtCAPKG = edit("CAPKG");
    edtTARA = edit("TARA");
    edtCAPM3 = edit("CAPM3");
    edtRENAVAN = edit("RENAVAN");
    cbxID_TIPO_RODADO = new QComboBox(grupo);
    cbxID_TIPO_RODADO->setObjectName("cbxID_TIPO_RODADO");
    cbxID_TIPO_RODADO->addItems(
        {"Não Aplicável", "Aberta", "Fechada/Baú", "Granelera", "Porta-contêiner", "Sider"});
    // Bound without a value list, so the body type is stored as the item's position, "Não
    // Aplicável" being the first.
    ui::LigarComboBox(*cbxID_TIPO_RODADO, ds, "ID_TIPO_RODADO");
    // The UF list is built from the dataset's own connection and, unlike the body type, is bound
    // by its text.
    cbxUF = NovoComboUF(grupo, ds.connection());
    cbxUF->setObjectName("cbxUF");
    ui::LigarComboBoxTexto(*cbxUF, ds, "UF");
    f->addRow("Código Interno do Veículo", edtINTT);
    f->addRow("Placa*", edtPLACA);
    f->addRow("Capacidade(KG)*", edtCAPKG);
    f->addRow("Tara(KG)*", edtTARA);
    f->addRow("Capacidade(M3)", edtCAPM3);
    f->addRow("RENAVAM", edtRENAVAN);
    f->addRow("Tipo de Carroceria*", cbxID_TIPO_RODADO);
    f->addRow("UF de licenciamento do Veúculo", cbxUF);
}

void TfrmMDFEreboqueCADASTRO::Novo(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    NovoForm<TfrmMDFEreboqueCADASTRO>(dtm.tabMDFE_REBOQUE, dtm, dialogos);
}

void TfrmMDFEreboqueCADASTRO::Alterar(data::TdtmMDFE& dtm, config::Dialogos* dialogos) {
    AlterarForm<TfrmMDFEreboqueCADASTRO>(dtm.tabMDFE_REBOQUE, dtm, dialogos);
}

} // namespace varmet::screens
