#pragma once

// "Cópia de Segurança (Backup)": shows when the last backup was made and makes a new one through
// the database server's backup service (data/EfetuarBackup.h).

#ifndef Q_MOC_RUN
#include "data/EfetuarBackup.h"
#endif
#include "ui/FrmDefaultClean.h"

#include <functional>
#include <memory>
#include <string>

class QDateTimeEdit;
class QLabel;

namespace varmet::data {
class DataSet;
class TdtmDefault;
} // namespace varmet::data

namespace varmet::screens {

class TfrmBACKUP final : public ui::TfrmDefaultClean {
    Q_OBJECT
public:
    TfrmBACKUP(data::TdtmDefault& dtm, config::Dialogos& dialogos, QWidget* parent = nullptr);
    ~TfrmBACKUP() override;

    QLabel* lblTitulo;
    QDateTimeEdit* edtBACKUP_DATA;

    // Asks for the file ("Criar novo arquivo de backup", proposed name "WRK_YYYYMMDD") and runs
    // the backup; the dialog closes only when it succeeded.
    void Confirmar() override;

    // The file chooser (a Qt save dialog by default): the chosen path, empty when cancelled.
    std::function<std::string(const std::string& nomeProposto)> EscolherArquivo;
    // How the service is run (tests may add progress lines).
    data::ExecutorBackup Executor = data::ExecutarBackup;

    // "select * from controle"
    data::DataSet& qryCONTROLE() { return *qryCONTROLE_; }

private:
    data::TdtmDefault& dtm_;
    config::Dialogos& dialogos_;
    std::unique_ptr<data::DataSet> qryCONTROLE_;
};

} // namespace varmet::screens
