/*
 * Builds the backup dialog. A read-only date editor, bound to BACKUP_DATA of the controle query,
 * shows when the last backup ran. Confirmar asks for a target file and runs data::EfetuarBackup on
 * the data module. The query opens in the constructor and closes when the dialog finishes,
 * whatever its result. EscolherArquivo and Executor are replaceable members, so the flow can run
 * without a real file dialog or backup service.
 */
#include "screens/FrmBACKUP.h"

#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "ui/LigacaoCampo.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace varmet::screens {

TfrmBACKUP::TfrmBACKUP(data::TdtmDefault& dtm, config::Dialogos& dialogos, QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dialogos), dtm_(dtm), dialogos_(dialogos),
      qryCONTROLE_(std::make_unique<data::DataSet>(dtm.cnx_BD, "qryCONTROLE")) {
    setObjectName("frmBACKUP");
    setWindowTitle("Cópia de Segurança (Backup)");
    // Widgets are owned by the dialog (Qt parents).
    auto* corpo = new QVBoxLayout(pnlCorpo);
    corpo->setContentsMargins(12, 12, 12, 12);
    lblTitulo = new QLabel("Cópia de Segurança do Banco de Dados ( Backup)", pnlCorpo);
    lblTitulo->setObjectName("lblTitulo");
    QFont fonte = lblTitulo->font();
    fonte.setBold(true);
    fonte.setPointSizeF(fonte.pointSizeF() * 1.3);
    lblTitulo->setFont(fonte);
    corpo->addWidget(lblTitulo);
    corpo->addSpacing(10);
    corpo->addWidget(new QLabel("Data do último processo de Backup", pnlCorpo));
    edtBACKUP_DATA = new QDateTimeEdit(pnlCorpo);
    edtBACKUP_DATA->setObjectName("edtBACKUP_DATA");
    edtBACKUP_DATA->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    // This is the lowest date the editor accepts; QDateTimeEdit would clamp any stored value
    // earlier than it.
    edtBACKUP_DATA->setMinimumDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    edtBACKUP_DATA->setReadOnly(true);
    edtBACKUP_DATA->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edtBACKUP_DATA->setFixedWidth(200);
    corpo->addWidget(edtBACKUP_DATA);
    corpo->addStretch(1);
    resize(480, 220);

    qryCONTROLE_->setSql("select * from controle");
    qryCONTROLE_->open();
    ui::LigarDateTimeEdit(*edtBACKUP_DATA, *qryCONTROLE_, "BACKUP_DATA");

    EscolherArquivo = [this](const std::string& proposto) {
        QFileDialog d(this, "Criar novo arquivo de backup", QString(),
                      "Arquivos de backup (*.IBK)");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("IBK");
        // The backup asks its own question about an existing file ("Arquivo já existe, ...").
        d.setOption(QFileDialog::DontConfirmOverwrite);
        d.selectFile(QString::fromStdString(proposto));
        // Cancelling, or accepting with no file selected, yields an empty path, which Confirmar
        // treats as giving up.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first().toStdString()
                   : std::string();
    };
    // finished fires on both accept and reject, so the query is closed on every way out of the
    // dialog.
    connect(this, &QDialog::finished, this, [this] { qryCONTROLE_->close(); });
}

TfrmBACKUP::~TfrmBACKUP() = default;

void TfrmBACKUP::Confirmar() {
    // With no chooser set the path is empty, and nothing runs.
    const std::string arquivo =
        EscolherArquivo ? EscolherArquivo(data::NomeBackupDoDia(mdfe::DateTime::now())) : "";
    if (arquivo.empty())
        return;
    const bool feito = data::EfetuarBackup(
        dtm_, arquivo, dialogos_,
        [this](const std::string& legenda) {
            setWindowTitle(QString::fromStdString(legenda));
            repaint();
            QApplication::processEvents();
        },
        Executor);
    // A failed backup keeps the dialog open; only success reaches the base Confirmar.
    if (feito)
        ui::TfrmDefaultClean::Confirmar();
}

} // namespace varmet::screens
