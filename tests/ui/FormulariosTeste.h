#pragma once

// A small table with a record screen and a list screen over it, on a fresh embedded database,
// for the tests of the base forms.

#include "config/DialogosRoteiro.h"
#include "data/Command.h"
#include "data/DataSet.h"
#include "data/Regras.h"
#include "tests/data/DbTestSupport.h"
#include "ui/FrmDefaultCadastro.h"
#include "ui/FrmDefaultConsulta.h"
#include "ui/LigacaoCampo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace varmet::testing {

// CLIENTE: ID (key, max + 1 on a new row), NOME (required, "Nome"), FONE, ATIVO ("S"/"N"),
// TIPO (a 0-based code), NASCIMENTO (date).
class BancoClientes {
public:
    BancoClientes() : db_(Onde::Local) {
        {
            data::Connection ddl;
            ddl.open(db_.params());
            data::Command(ddl, "CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, "
                               "NOME VARCHAR(40) NOT NULL, FONE VARCHAR(15), ATIVO CHAR(1), "
                               "TIPO SMALLINT, NASCIMENTO DATE)")
                .execute();
            ddl.CommitRetaining();
        }
        cnx.open(db_.params());
        tabCLIENTE.setSql("SELECT * FROM CLIENTE WHERE ID = :ID");
        tabCLIENTE.prepare();
        tabCLIENTE.field("NOME").setDisplayLabel("Nome");
        tabCLIENTE.field("FONE").onSetText = data::TFieldSetOnlyNumber;
        tabCLIENTE.events.onNewRecord = [this](data::DataSet& ds) {
            data::DataSet q(cnx);
            q.setSql("SELECT COALESCE(MAX(ID), 0) + 1 FROM CLIENTE");
            q.open();
            ds.field("ID").setInteger(q.field(0).asInt64());
        };
        tabCLIENTE.events.beforePost = [](data::DataSet& ds) { data::ValidarCamposObrigatorios(ds); };
    }

    void inserir(int id, const std::string& nome) {
        data::Command c(cnx, "INSERT INTO CLIENTE (ID, NOME) VALUES (:ID, :NOME)");
        c.setParam("ID", id);
        c.setParam("NOME", nome);
        c.execute();
        cnx.CommitRetaining();
    }

    // What another workstation sees: committed rows only.
    std::string nomeGravado(int id) const {
        data::Connection outra;
        outra.open(db_.params());
        data::DataSet q(outra);
        q.setSql("SELECT NOME FROM CLIENTE WHERE ID = :ID");
        q.setParam("ID", id);
        q.open();
        return q.isEmpty() ? "<nenhum>" : q.field("NOME").asString();
    }

    data::Connection cnx;
    data::DataSet tabCLIENTE{cnx, "tabCLIENTE"};
    config::DialogosRoteiro dialogos;

private:
    TestDatabase db_;
};

// The client record screen: NOME on a second page (to see the focus bring it forward), FONE on
// the first.
class TfrmCLIENTEcadastro final : public ui::TfrmDefaultCadastro {
public:
    TfrmCLIENTEcadastro(data::DataSet& ds, config::Dialogos& dialogos)
        : ui::TfrmDefaultCadastro(&ds, nullptr, &dialogos) {
        setWindowTitle("Cadastro de Clientes");
        edtFONE = new QLineEdit(tabDefault);
        ui::LigarEdit(*edtFONE, ds, "FONE");
        auto* pagina = new QWidget(pageDefault);
        pageDefault->addTab(pagina, "Outros");
        edtNOME = new QLineEdit(pagina);
        ui::LigarEdit(*edtNOME, ds, "NOME");
    }
    QLineEdit* edtFONE;
    QLineEdit* edtNOME;
};

class TfrmCLIENTEconsulta final : public ui::TfrmDefaultConsulta {
public:
    TfrmCLIENTEconsulta(BancoClientes& banco, bool comTabela = true)
        : ui::TfrmDefaultConsulta(&banco.cnx, &banco.dialogos) {
        qryDefault()->setSql("SELECT ID, NOME FROM CLIENTE WHERE 1 = 1");
        FTabelaNome = "CLIENTE";
        FTabelaCpChave = "ID";
        FSQLOrdem = " ORDER BY ID";
        FFormCadastro = [&banco] {
            return std::make_unique<TfrmCLIENTEcadastro>(banco.tabCLIENTE, banco.dialogos);
        };
        if (comTabela) dtstabDefault->setDataSet(&banco.tabCLIENTE);
    }
};

// Runs `acao` on the modal dialog of type T once the event loop shows it.
template <class T> void QuandoAbrir(std::function<void(T&)> acao) {
    QTimer::singleShot(0, [acao] {
        auto* tela = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!tela) {
            ADD_FAILURE() << "no modal dialog of the expected type";
            if (auto* outra = qobject_cast<QDialog*>(QApplication::activeModalWidget())) outra->done(0);
            return;
        }
        acao(*tela);
    });
}

} // namespace varmet::testing
