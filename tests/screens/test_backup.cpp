/*
 * Tests the backup screen on a fresh embedded database. Each run opens the dialog modally through
 * ShowForm, and a callback queued earlier with QuandoAbrir drives it once the event loop shows it.
 * That callback swaps in a file picker and, where a test needs it, a backup executor. Results are
 * read from four places: the scripted dialogs' last message, the written file, the day's log
 * beside it, and the CONTROLE row as a second connection sees it. A last test runs a backup
 * through a server when one is available.
 */
#include "TelasTeste.h"

#include "data/DataSet.h"
#include "data/EfetuarBackup.h"
#include "screens/FrmBACKUP.h"
#include "tests/support/FerramentasXml.h"

#include <QDateTimeEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fstream>

#include <unistd.h>

using namespace varmet;
using namespace varmet::testing;
using screens::TfrmBACKUP;
using Tipo = config::DialogosRoteiro::Tipo;

namespace {

// A file that cannot be opened makes the first getline fail, so a missing log counts as 0 lines.
int contarLinhas(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        ++n;
    return n;
}

// BACKUP_DATA of CONTROLE row 1 as another workstation sees it ("<nenhuma>" without the row).
std::string dataGravada(const data::ConnectionParams& banco) {
    // A separate connection sees only committed rows, so this proves the date was committed and is
    // not just pending in the screen's transaction.
    data::Connection outra;
    outra.open(banco);
    data::DataSet q(outra);
    q.setSql("SELECT BACKUP_DATA FROM CONTROLE WHERE ID_CONTROLE = 1");
    q.open();
    return q.isEmpty() ? "<nenhuma>" : q.field(0).asString();
}

// b_ supplies the database and the scripted dialogs, pasta_ is where backups and their logs go,
// and proposto_ keeps the name the screen offered to its file picker.
class Backup : public ::testing::Test {
protected:
    // Runs the dialog: `preparar` adjusts it, then "Confirmar" is pressed; returns whether the
    // dialog closed.
    bool confirmar(const std::filesystem::path& arquivo,
                   const std::function<void(TfrmBACKUP&)>& preparar = {}) {
        // Read only after ShowForm returns, by which time the queued callback has run inside the
        // modal loop.
        bool fechou = false;
        QuandoAbrir<TfrmBACKUP>([&](TfrmBACKUP& t) {
            // Replacing the picker keeps the file dialog from opening; the name the screen
            // proposes is kept for comparison with NomeBackupDoDia.
            t.EscolherArquivo = [&](const std::string& proposto) {
                proposto_ = proposto;
                return arquivo.string();
            };
            if (preparar)
                preparar(t);
            t.btnConfirmar->click();
            // Confirmar closes the dialog only on success; otherwise Cancelar closes it so
            // ShowForm returns and the test does not wait forever.
            fechou = !t.isVisible();
            if (!fechou)
                t.btnCancelar->click();
        });
        ui::TfrmDefault::ShowForm(
            [this] { return std::make_unique<TfrmBACKUP>(b_.dtm, b_.dialogos); });
        return fechou;
    }
    // Gives "<nada>" when no message was shown, so assertion output stays readable.
    std::string ultimoTexto() const {
        return b_.dialogos.ultimo() ? b_.dialogos.ultimo()->texto : std::string("<nada>");
    }

    BancoTelas b_;
    TempDir pasta_;
    std::string proposto_;
};

TEST_F(Backup, FirstBackupWritesARestorableFileItsLogAndTheDate) {
    b_.empresaCompleta(1, "ALFA");
    b_.dtm.cnx_BD.execute("DELETE FROM CONTROLE");
    b_.dtm.cnx_BD.CommitRetaining();
    const std::filesystem::path arquivo = pasta_.path() / "copia.IBK";
    std::vector<std::string> legendas;

    // The first opening is only inspected and cancelled; cancelling must show no message at all.
    QuandoAbrir<TfrmBACKUP>([&](TfrmBACKUP& t) {
        EXPECT_EQ(t.windowTitle(), "Cópia de Segurança (Backup)");
        EXPECT_EQ(t.lblTitulo->text(), "Cópia de Segurança do Banco de Dados ( Backup)");
        EXPECT_TRUE(t.edtBACKUP_DATA->isReadOnly());
        EXPECT_TRUE(SalvarImagem(t, "backup"));
        t.btnCancelar->click(); // nothing done
    });
    ui::TfrmDefault::ShowForm([this] { return std::make_unique<TfrmBACKUP>(b_.dtm, b_.dialogos); });
    EXPECT_EQ(b_.dialogos.ultimo(), nullptr);

    ASSERT_TRUE(confirmar(arquivo, [&](TfrmBACKUP& t) {
        // Connected before Confirmar so that every caption the backup sets while it runs is
        // recorded in order.
        QObject::connect(&t, &QWidget::windowTitleChanged, &t,
                         [&](const QString& s) { legendas.push_back(s.toStdString()); });
    })) << ultimoTexto();
    EXPECT_EQ(proposto_, data::NomeBackupDoDia(mdfe::DateTime::now()));
    EXPECT_EQ(ultimoTexto(), "Backup efetuado com sucesso!\r\n\r\nLocal: " + arquivo.string());
    EXPECT_EQ(b_.dialogos.ultimo()->titulo, "Aviso!");
    ASSERT_GE(legendas.size(), 4u);
    EXPECT_EQ(legendas[0], "Iniciando backup.");
    EXPECT_EQ(legendas[1], "Iniciando backup - Excluindo arquivo : " + arquivo.string());
    // rfind with position 0 is a starts-with test; the text after the prefix varies with each
    // progress line.
    EXPECT_EQ(legendas[2].rfind("Processando...: ", 0), 0u);
    // The file path follows the words with no separator in the final caption.
    EXPECT_EQ(legendas.back(), "Backup finalizado." + arquivo.string());
    EXPECT_NE(dataGravada(b_.db.params()), "<nenhuma>"); // the row was created and committed
    const std::filesystem::path log =
        pasta_.path() / (data::NomeBackupDoDia(mdfe::DateTime::now()) + ".Log");
    // The log is named after the day's backup name plus ".Log" and lies in the folder of the
    // chosen file.
    EXPECT_GT(contarLinhas(log), 100); // one line per progress line of the service

    // The file restores into a working database.
    const std::filesystem::path restaurado = pasta_.path() / "restaurado.fdb";
    // gbak -c builds a new database from the backup file; its output is discarded and only its
    // exit status is checked.
    const std::string comando = "gbak -c -user SYSDBA '" + arquivo.string() + "' '" +
                                restaurado.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(comando.c_str()), 0);
    data::ConnectionParams p = b_.db.params();
    p.database = restaurado.string();
    data::Connection c;
    c.open(p);
    data::DataSet q(c);
    q.setSql("SELECT RAZAOSOCIAL FROM EMPRESA");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(0).asString(), "ALFA");
}

// A run that fails (a progress line with "erro", or the service itself) leaves the previous
// backup as it was and records no date, not even in the pending work; nothing half-written
// stays beside it.
TEST_F(Backup, AFailedRunKeepsThePreviousBackupAndWritesNoDate) {
    const std::filesystem::path arquivo = pasta_.path() / "copia.IBK";
    // A first successful run provides the previous backup that each failure must leave untouched.
    ASSERT_TRUE(confirmar(arquivo)) << ultimoTexto();
    const std::string anterior = ReadFile(arquivo);
    ASSERT_FALSE(anterior.empty());
    // Reads through the screen's own connection, so an uncommitted date written by a failed run
    // would also show.
    const auto dataPendente = [this] {
        data::DataSet q(b_.dtm.cnx_BD);
        q.setSql("SELECT BACKUP_DATA FROM CONTROLE WHERE ID_CONTROLE = 1");
        q.open();
        return q.field(0).asString();
    };
    // A known date makes any write by a failed run visible as a change.
    b_.dtm.cnx_BD.execute("UPDATE CONTROLE SET BACKUP_DATA = '2001-02-03 04:05:06'");
    b_.dtm.cnx_BD.CommitRetaining();
    const std::string antes = dataPendente();

    struct Falha {
        const char* mensagem;
        data::ExecutorBackup executor;
    };
    // Two failures: the real backup followed by a progress line containing "erro", and an executor
    // that writes half a file and then throws.
    const std::vector<Falha> falhas = {
        {data::kMsgBackupComErros,
         [](const data::ParametrosBackup& p, const std::function<void(const std::string&)>& linha) {
             data::ExecutarBackup(p, linha);
             linha("gbak: aviso: erro de leitura simulado");
         }},
        {"Falha simulada do serviço.",
         [](const data::ParametrosBackup& p, const std::function<void(const std::string&)>&) {
             // Writes partial content at the path the executor is given, so the later checks cover
             // a run that dies mid-write.
             std::ofstream(p.arquivo) << "metade";
             throw data::DatabaseError(data::ErrorKind::Other, 0, "Falha simulada do serviço.",
                                       "");
         }},
    };
    for (const auto& [mensagem, executor] : falhas) {
        SCOPED_TRACE(mensagem);
        b_.dialogos.limpar();
        // The file from the first run already exists, so the screen asks before replacing it;
        // answering yes lets the run reach the executor.
        b_.dialogos.responder(true); // replace the existing file
        EXPECT_FALSE(confirmar(arquivo, [&executor = executor](TfrmBACKUP& t) { t.Executor = executor; }));
        // The fixed prefix, then a bare \r, then the failure's own text.
        EXPECT_EQ(ultimoTexto(), std::string("Ocorreu erro ao efetuar o Backup\r") + mensagem);
        EXPECT_EQ(b_.dialogos.ultimo()->titulo, "Backup");
        EXPECT_EQ(b_.dialogos.ultimo()->icone, config::Icone::Aviso);
        EXPECT_EQ(ReadFile(arquivo), anterior);
        EXPECT_FALSE(std::filesystem::exists(data::ArquivoTemporarioBackup(arquivo)));
        EXPECT_EQ(dataPendente(), antes);
    }
}

TEST_F(Backup, AnExistingFileIsReplacedOnlyWhenTheOperatorAgreesAndTheDaysLogIsRewritten) {
    const std::filesystem::path arquivo = pasta_.path() / "mesmo.IBK";
    ASSERT_TRUE(confirmar(arquivo)) << ultimoTexto();
    const std::filesystem::path log =
        pasta_.path() / (data::NomeBackupDoDia(mdfe::DateTime::now()) + ".Log");
    const int linhas = contarLinhas(log);
    ASSERT_GT(linhas, 0);

    // Refusing the replace question stops the run before anything is written; the question is the
    // only message recorded.
    b_.dialogos.limpar();
    b_.dialogos.responder(false);
    EXPECT_FALSE(confirmar(arquivo));
    ASSERT_EQ(b_.dialogos.registros().size(), 1u); // the question alone
    EXPECT_EQ(ultimoTexto(), "Arquivo já existe, deseja deleta-lo ?");
    EXPECT_EQ(b_.dialogos.ultimo()->titulo, "Backup");
    EXPECT_EQ(b_.dialogos.ultimo()->tipo, Tipo::Pergunta);

    b_.dialogos.responder(true);
    EXPECT_TRUE(confirmar(arquivo)) << ultimoTexto();
    // An unchanged line count shows the day's log was rewritten, not appended to.
    EXPECT_EQ(contarLinhas(log), linhas); // replaced, not appended to

    // Through the program's own file dialog the question is asked once: the file dialog does
    // not ask about the existing file before it.
    b_.dialogos.limpar();
    b_.dialogos.responder(false);
    bool perguntaDoDialogo = false;
    bool dialogoDeArquivo = false;
    // The picker is not replaced here, so Confirmar opens the program's QFileDialog; the timer
    // below fires inside that dialog's modal loop.
    QuandoAbrir<TfrmBACKUP>([&](TfrmBACKUP& t) {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            dialogoDeArquivo = true;
            d->selectFile(QString::fromStdString(arquivo.string()));
            // Queued before accepting: if the file dialog raised its own overwrite box, this would
            // find it and note that a second question was asked.
            QTimer::singleShot(0, [&] {
                if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    perguntaDoDialogo = true;
                    caixa->button(QMessageBox::Yes)->click();
                }
            });
            QMetaObject::invokeMethod(d, "accept"); // as the operator's "Salvar"
        });
        // The screen's own question is answered no, so nothing runs and the screen stays open
        // until Cancelar.
        t.btnConfirmar->click();
        t.btnCancelar->click();
    });
    ui::TfrmDefault::ShowForm([this] { return std::make_unique<TfrmBACKUP>(b_.dtm, b_.dialogos); });
    EXPECT_TRUE(dialogoDeArquivo);
    EXPECT_FALSE(perguntaDoDialogo);
    ASSERT_EQ(b_.dialogos.registros().size(), 1u);
    EXPECT_EQ(ultimoTexto(), "Arquivo já existe, deseja deleta-lo ?");
}

// The same through the Firebird server on 127.0.0.1.
TEST(BackupServidor, BackupThroughTheServersServiceManager) {
    // Skips the test when no Firebird server is set up for testing.
    VARMET_REQUIRE_FBSERVER();
    TestDatabase banco(Onde::Servidor);
    const data::ConnectionParams& p = banco.params();
    // The connection settings are written out for the data module built below.
    banco.folder().writeConfig("[BANCO]\nSERVER=" + p.server + "\nPORTA=" + p.port +
                               "\nSERVER_PATH=" + p.database + "\nUSER_NAME=" + p.userName +
                               "\nPASSWORD=" + p.password + "\n");
    config::TconfigINI config;
    config::DialogosRoteiro dialogos;
    data::TEmitenteClass emitente;
    data::TdtmDefault dtm(config, dialogos, emitente);
    // A folder the server can write to, with the process id in the name so parallel runs do not
    // collide; the file is removed before and after.
    const std::filesystem::path arquivo = std::filesystem::path(Env("VARMET_TEST_FB_DIR")) /
                                          ("varmet-backup-" + std::to_string(::getpid()) + ".IBK");
    std::filesystem::remove(arquivo);
    // Calls the backup directly, without the screen, with the data module connected to the server.
    ASSERT_TRUE(data::EfetuarBackup(dtm, arquivo, dialogos)) << dialogos.ultimo()->texto;
    EXPECT_GT(std::filesystem::file_size(arquivo), 0u);
    const std::string data = dataGravada(p);
    EXPECT_TRUE(data != "<nenhuma>" && !data.empty()) << data;
    std::filesystem::remove(arquivo);
    std::filesystem::remove(arquivo.parent_path() /
                            (data::NomeBackupDoDia(mdfe::DateTime::now()) + ".Log"));
}

} // namespace
