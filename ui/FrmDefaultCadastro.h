#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the standard headers the core uses
#include "data/TOperacao.h"
#include "data/Value.h"
#endif
#include "ui/DataSource.h"
#include "ui/FrmDefaultClean.h"

#include <functional>
#include <memory>
#include <string>

class QStatusBar;
class QTabWidget;

namespace varmet::data {
class DataSet;
}

namespace varmet::ui {


// Modal record screen on one dataset (dtsDefault). A screen lives for one operation, started by
// incluir / alterar / excluir: the dataset is opened on the key (with a new row for incluir; put
// into edit mode and shown read-only for excluir), the operator edits it in the screen's
// controls, and
//   "Confirmar" posts (or deletes, for excluir) and commits the pending transaction keeping its
//               context; the data rules run in the dataset's events here and any error becomes
//               "Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n" + message,
//               shown while the screen stays open with the row as typed and nothing committed;
//   "Cancelar"  cancels the pending edit and rolls the transaction back keeping its context.
// Closing with the window's button or Escape is refused until one of the buttons was pressed;
// after a failed "Confirmar" it is allowed, and any close that is not a successful "Confirmar"
// (Escape, the window's button, the window manager) runs the "Cancelar" path, so that nothing
// half written stays pending.
class TfrmDefaultCadastro : public TfrmDefaultClean {
    Q_OBJECT
public:
    // Fails with "DataSet não foi setado na tela de cadastro, favor corrigir." without dataset.
    explicit TfrmDefaultCadastro(data::DataSet* dataSet, QWidget* parent = nullptr,
                                 config::Dialogos* dialogos = nullptr);

    // Which record screen to open (the class reference of the callers); an empty one opens the
    // base screen itself.
    using Fabrica = std::function<std::unique_ptr<TfrmDefaultCadastro>()>;
    static TRetornoCadastro incluir(const Fabrica& tela, const std::string& campoChave);
    static TRetornoCadastro alterar(const Fabrica& tela, const std::string& campoChave,
                                    const data::Value& valor);
    static TRetornoCadastro excluir(const Fabrica& tela, const std::string& campoChave,
                                    const data::Value& valor);

    TDataSource* dtsDefault;
    QTabWidget* pageDefault;
    QWidget* tabDefault;  // "Principal"
    QStatusBar* statDefault;

    data::TOperacao TipoOperacao() const { return FOperacao; }
    void setTipoOperacao(data::TOperacao operacao) { FOperacao = operacao; }
    const std::string& CampoChave() const { return FCampoChave; }
    const TRetornoCadastro& RetornoCadastro() const { return FRetornoCadastro; }

    void Confirmar() override;
    void Cancelar() override;
    // Every way the screen closes ends here: unless a button finished the operation, what it
    // left pending is undone first (Desfazer).
    void done(int resultado) override;

protected:
    // Runs when the screen is shown: caption suffix by operation, placement.
    virtual void PosOnShow();
    void showEvent(QShowEvent* evento) override;
    bool event(QEvent* evento) override;
    // The "Cancelar" path of a close that no button finished: cancels the pending edit and
    // rolls the transaction back keeping its context. Sub-forms undo only their own row.
    virtual void Desfazer();
    // Closes with the result once the operation is finished (stored or undone).
    void Encerrar(int resultado);

    std::string FCampoChave;
    data::TOperacao FOperacao = data::TOperacao::TIncluir;
    TRetornoCadastro FRetornoCadastro;

private:
    static std::unique_ptr<TfrmDefaultCadastro> criar(const Fabrica& tela);
    data::DataSet& dataSetOperacao() const;
    void abrirNaChave(const std::string& campoChave, const data::Value& valor);

    QString tituloBase_;
    bool terminada_ = false;  // a button finished the operation
};

} // namespace varmet::ui
