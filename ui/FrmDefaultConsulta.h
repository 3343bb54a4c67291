#pragma once

#include "ui/DataSource.h"
#include "ui/FrmDefault.h"
#include "ui/FrmDefaultCadastro.h"

#include <functional>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace varmet::data {
class Connection;
class DataSet;
}

namespace varmet::ui {

class DataSetModel;
class LayoutFluxo;
class NavegadorDataSet;

// Base of the list screens, hosted one at a time in the main window's work area. The list query
// qryDefault (on the program's connection, shown through dtsDefault in the grid) is searched with
// its base statement + the selection conditions + FSQLOrdem; "Inserir", "Alterar" and "Excluir"
// open the record screen FFormCadastro on the table dataset of dtstabDefault and reopen the list
// on the row stored. Concrete screens set, in their constructor, FFormCadastro, FTabelaNome,
// FTabelaCpChave, FSQLOrdem where needed, the list query's statement (its WHERE clause always
// true, the conditions follow as "AND ...") and dtstabDefault.
class TfrmDefaultConsulta : public TfrmDefault {
    Q_OBJECT
public:
    // Without a connection the screen has no list query until a descendant sets one.
    explicit TfrmDefaultConsulta(data::Connection* conexao = nullptr,
                                 config::Dialogos* dialogos = nullptr, QWidget* parent = nullptr);
    ~TfrmDefaultConsulta() override;

    using Fabrica = std::function<std::unique_ptr<TfrmDefaultConsulta>()>;

    // Hosts a list screen in `pai`: the screen hosted there before, if any, is freed first;
    // then the new one is created, set to fill `pai` with no border, placed on it and shown.
    // `pai` owns the screen. Returns it.
    static TfrmDefaultConsulta* Manutencao(const Fabrica& criar, QWidget* pai);
    // The list screen hosted in `pai`, or nullptr.
    static TfrmDefaultConsulta* Hospedada(const QWidget* pai);
    // Frees the list screen hosted in `pai`, if any.
    static void LiberarHospedada(QWidget* pai);

    // Search area
    QGroupBox* boxPesquisa;
    QPushButton* btnPesquisar;
    QLabel* labTexto;
    QLineEdit* edtTextoPesquisa;
    // Navigator
    NavegadorDataSet* navDefault;
    QLabel* labNavigator;
    // Command bar: the buttons in pnlComandos, laid out by barraComandos() (descendants insert
    // theirs there); "  Sair" at its right.
    QWidget* pnlComandos;
    QPushButton* btnNovo;
    QPushButton* btnAlterar;
    QPushButton* btnDeletar;
    QPushButton* btnAtualizar;
    QPushButton* btnSair;
    QTableView* dbGrid;
    DataSetModel* modeloGrade;

    data::DataSet* qryDefault() const { return qryDefault_.get(); }
    TDataSource* dtsDefault;
    TDataSource* dtstabDefault;

    // The operations of the buttons; they throw their errors (the buttons show them).
    virtual void ExecutarPesquisa();
    // Reads the list again; a failure is thrown as a search error and the list stays as shown.
    void Atualizar();
    void Inserir();
    void Alterar();
    virtual void Excluir();
    void Sair();

    const std::string& SQLPadrao() const { return FSQLPadrao; }
    LayoutFluxo* barraComandos() const { return barraComandos_; }

protected:
    virtual void PosOnShow();
    virtual void PrepararConsulta();
    virtual void ConfigurarConsulta() {}
    void showEvent(QShowEvent* evento) override;

    std::string FTabelaNome;
    std::string FTabelaCpChave;
    TfrmDefaultCadastro::Fabrica FFormCadastro;
    std::string FSQLPadrao;
    std::string FSQLOrdem;
    bool FAbrirQuery = true;

private:
    class Acompanhamento;
    data::DataSet& tabelaExigida() const;
    data::Value chaveAtual() const;
    void reabrir(const data::Value& chave);
    void atualizarComandos();

    std::unique_ptr<data::DataSet> qryDefault_;
    std::unique_ptr<Acompanhamento> acompanhamento_;
    LayoutFluxo* barraComandos_;
};

} // namespace varmet::ui
