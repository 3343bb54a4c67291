#pragma once

// The company record screen "Empresas/Emitentes": every column of a company on the tab
// "Principal" and the document series on one tab per fiscal model. The rules of the row (new
// number, CNPJ check, credit rate of regime 3) are those of tabEMPRESA.

#include "ui/FrmDefaultCadastro.h"

#include <memory>
#include <string>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

namespace varmet::data {
class DataSet;
class Field;
class TdtmDefault;
} // namespace varmet::data
namespace varmet::ui {
class LigacaoCampo;
}

namespace varmet::screens {

class TfrmEMPRESAScadastro final : public ui::TfrmDefaultCadastro {
    Q_OBJECT
public:
    TfrmEMPRESAScadastro(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                         QWidget* parent = nullptr);
    ~TfrmEMPRESAScadastro() override;

    // Fails with "Razão Social não informada!" when the name is blank; otherwise the base
    // confirmation.
    void Confirmar() override;

    QLineEdit* edtCNPJ;
    QDateEdit* edtDATA_ABERTURA;
    QLineEdit* edtIE_ESTADUAL;
    QLineEdit* edtIE_MUNICIPAL;
    QLineEdit* edtRAZAOSOCIAL;
    QLineEdit* edtCELULAR;
    QLineEdit* edtTELEFONE;
    QLineEdit* edtCEP;
    QLineEdit* edtENDERECO;
    QLineEdit* edtNUMERO;
    QLineEdit* edtCOMPLEMENTO;
    QLineEdit* edtBAIRRO;
    QComboBox* cbxID_CIDADES_UF;
    QComboBox* cbxID_CIDADES_IBGE;
    QLineEdit* edtIE_ESTADUAL_ST;
    QLineEdit* edtNOMEFANTASIA;
    QLineEdit* edtRESPONSAVEL;
    QComboBox* cbxID_REGIME;
    QComboBox* cbxID_INDICADOR_ATIVIDADE;
    QLineEdit* edtCNAE_FISCAL;
    QLineEdit* edtSIMPLES_ALIQ_CREDITO;
    QSpinBox* spnMDFE_ID_SERIE;
    QSpinBox* spnCTEOS_ID_SERIE;
    QSpinBox* spnCTE_ID_SERIE;
    QSpinBox* spnNFE_ID_SERIE;
    QSpinBox* spnNFSE_ID_SERIE;
    QLineEdit* edtNFSE_LCP116;
    QLineEdit* edtNFSE_PCISSQN;

    // "select * from cidades where id_cidades_uf = :id_cidades_uf"
    data::DataSet& qryCIDADES() { return *qryCIDADES_; }

protected:
    void PosOnShow() override;

private:
    void carregarEstados();
    // Reloads the municipality list for the state shown (two characters), else empties it.
    void carregarCidades();
    // "Simples Aliq Crédito" only for regimes 1 and 2.
    void aplicarRegime();

    data::TdtmDefault& dtm_;
    std::unique_ptr<data::DataSet> qryCIDADES_;
    ui::LigacaoCampo* ligUF_ = nullptr;
    ui::LigacaoCampo* ligCidade_ = nullptr;
};

// ",0.00": thousands with ".", two decimals with "," (null: empty).
std::string FormatarValor2(const data::Field& campo);

} // namespace varmet::screens
