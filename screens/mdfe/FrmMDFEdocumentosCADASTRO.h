#pragma once

// The document sub-forms of the manifest: a CT-e or NF-e of the current unloading municipality,
// its transport units with their seals, and each transport unit's cargo units with their
// seals. The CT-e and NF-e families are built alike from the sets of their family.

#include "screens/mdfe/FrmMDFESubCadastro.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::screens {

// The sets and captions of one family.
struct FamiliaDocumento {
    bool cte = true;
    data::DataSet* documento = nullptr;
    data::DataSet* unidTrans = nullptr;
    data::DataSet* unidTransLacre = nullptr;
    data::DataSet* cargTrans = nullptr;
    data::DataSet* cargTransLacre = nullptr;
    QString sigla; // "CT-e" / "NF-e"
};
FamiliaDocumento FamiliaCTe(data::TdtmMDFE& dtm);
FamiliaDocumento FamiliaNFe(data::TdtmMDFE& dtm);

// A list of a sub-form with its buttons ("Alterar" only where rows open a sub-form).
struct ListaSubForm {
    QGroupBox* grupo = nullptr;
    QLineEdit* edtLacre = nullptr; // seal lists: "Nº Lacre"
    QPushButton* btnIncluir = nullptr;
    QPushButton* btnAlterar = nullptr;
    QPushButton* btnExcluir = nullptr;
    QTableView* grade = nullptr;
};

// Common to the three levels: "Retornar" as the cancel button, the seal lists, the child
// lists' buttons following their rows.
class TfrmMDFEdocNivel : public TfrmMDFESubCadastro {
    Q_OBJECT
public:
    TfrmMDFEdocNivel(const FamiliaDocumento& familia, data::DataSet& ds,
                     config::Dialogos* dialogos);
    // The level's operation: new (0) or alter (1).
    int Operacao() const { return FOperacaoNivel; }
    void AoAlterar() override;

protected:
    ListaSubForm novaLista(QWidget* pai, const QString& titulo, data::DataSet& ds,
                           std::vector<std::pair<std::string, std::string>> colunas, bool lacres,
                           bool comAlterar);
    // The current row is stored before its children.
    void postarSeNovo();
    void incluirLacre(ListaSubForm& lista, data::DataSet& lacres);
    void excluir(data::DataSet& ds);
    // Called whenever a child list changes (the enabling rules of each level).
    virtual void Atualizar() {}
    QLineEdit* edtIdentificador = nullptr; // the identifying box of the level
    FamiliaDocumento familia_;
    int FOperacaoNivel = 0;
};

class TfrmMDFEdocumentoCADASTRO : public TfrmMDFEdocNivel {
    Q_OBJECT
public:
    TfrmMDFEdocumentoCADASTRO(const FamiliaDocumento& familia, config::Dialogos* dialogos);
    static void Novo(const FamiliaDocumento& familia, config::Dialogos* dialogos);
    static void Alterar(const FamiliaDocumento& familia, config::Dialogos* dialogos);

    QLineEdit* edtID_CHAVE;
    QLineEdit* edtMunicipio;
    QCheckBox* chkID_IND_REENTREGA;
    ListaSubForm lstUnidTrans;

protected:
    void Atualizar() override;
};

class TfrmMDFEunidTransporteCADASTRO : public TfrmMDFEdocNivel {
    Q_OBJECT
public:
    TfrmMDFEunidTransporteCADASTRO(const FamiliaDocumento& familia, config::Dialogos* dialogos);
    static void Novo(const FamiliaDocumento& familia, config::Dialogos* dialogos);
    static void Alterar(const FamiliaDocumento& familia, config::Dialogos* dialogos);

    QLineEdit* edtID_IDENTIFICACAO;
    QComboBox* cbxID_TIPO;
    QLineEdit* edtQUANTIDADE;
    ListaSubForm lstLacres;
    ListaSubForm lstCargTrans;

protected:
    void Atualizar() override;
};

class TfrmMDFEunidCargaCADASTRO : public TfrmMDFEdocNivel {
    Q_OBJECT
public:
    TfrmMDFEunidCargaCADASTRO(const FamiliaDocumento& familia, config::Dialogos* dialogos);
    static void Novo(const FamiliaDocumento& familia, config::Dialogos* dialogos);
    static void Alterar(const FamiliaDocumento& familia, config::Dialogos* dialogos);

    QLineEdit* edtID_IDENTIFICADOR;
    QComboBox* cbxID_TIPO;
    QLineEdit* edtQUANTIDADE;
    ListaSubForm lstLacres;

protected:
    void Atualizar() override;
};

// The class operations by the names the callers use.
struct TfrmMDFEcteCADASTRO {
    static void Novo(data::TdtmMDFE& dtm, config::Dialogos* d);
    static void Alterar(data::TdtmMDFE& dtm, config::Dialogos* d);
};
struct TfrmMDFEnfeCADASTRO {
    static void Novo(data::TdtmMDFE& dtm, config::Dialogos* d);
    static void Alterar(data::TdtmMDFE& dtm, config::Dialogos* d);
};

} // namespace varmet::screens
