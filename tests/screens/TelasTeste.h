#pragma once

// The master data module on a fresh embedded database, for the tests of the company, settings
// and backup screens.

#include "config/ConfigINI.h"
#include "config/DialogosRoteiro.h"
#include "data/DtmDefault.h"
#include "data/EmitenteClass.h"
#include "tests/data/DbTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace varmet::testing {

class BancoTelas {
public:
    TestDatabase db{Onde::Local};
    config::TconfigINI config;
    config::DialogosRoteiro dialogos;
    data::TEmitenteClass emitente;
    data::TdtmDefault dtm{config, dialogos, emitente};

    // A company with every field the start needs (Belo Horizonte, MG); `numero` may be blank.
    void empresaCompleta(int id, const std::string& razao, const std::string& numero = "100") {
        dtm.cnx_BD.execute(
            "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, "
            "BAIRRO, CEP, ID_CIDADES_IBGE, ID_CIDADES_UF, TELEFONE, RESPONSAVEL, ID_REGIME) "
            "VALUES (" +
            std::to_string(id) + ", '" + razao +
            "', '11222333000181', '0623079040081', "
            "'RUA A', '" +
            numero +
            "', 'CENTRO', '30110-000', 3106200, 'MG', '3133334444', "
            "'JOSE', 1)");
        dtm.cnx_BD.CommitRetaining();
    }
};

// Runs `acao` on the modal dialog of type T once the event loop shows it.
template <class T> void QuandoAbrir(std::function<void(T&)> acao) {
    QTimer::singleShot(0, [acao] {
        auto* tela = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!tela) {
            ADD_FAILURE() << "no modal dialog of the expected type";
            if (auto* outra = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                outra->done(0);
            return;
        }
        acao(*tela);
    });
}

// Saves a picture of the widget for a person to look at (<build>/tests/telas/<nome>.png).
inline bool SalvarImagem(QWidget& w, const std::string& nome) {
    const std::filesystem::path pasta =
        std::filesystem::path(VARMET_TEST_BINARY_DIR) / "tests" / "telas";
    std::filesystem::create_directories(pasta);
    return w.grab().save(QString::fromStdString((pasta / (nome + ".png")).string()));
}

} // namespace varmet::testing
