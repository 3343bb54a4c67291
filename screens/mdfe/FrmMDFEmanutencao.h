#pragma once

// The current company's manifest list, hosted in the main window's work area: include, alter
// or delete manifests in TfrmMDFEcadastro, and run the manifest operations of
// lifecycle/Manutencao on the current row (transmit, preview, print, situation query, exports,
// service status, the default manifest). The buttons follow the row's situation.

#include "ui/FrmDefaultConsulta.h"

class QAction;
class QCheckBox;

namespace varmet::data {
class TdtmDefault;
class TdtmMDFE;
}
namespace varmet::lifecycle {
struct LinhaManifesto;
}

namespace varmet::screens {

class TfrmMDFEmanutencao final : public ui::TfrmDefaultConsulta {
    Q_OBJECT
public:
    TfrmMDFEmanutencao(data::TdtmDefault& dtmDefault, data::TdtmMDFE& dtm,
                       config::Dialogos& dialogos, QWidget* parent = nullptr);

    QPushButton* btnMDFEenviar;
    QPushButton* btnMDFEvisualizar;
    QPushButton* btnMDFEcancelar;
    QPushButton* btnMDFEimprimir;
    QPushButton* btnMDFEconsultar;
    QPushButton* btnMDFEencerrar;
    QPushButton* btnMDFEpdfEXPORT;
    QPushButton* btnMDFExmlEXPORT;
    QPushButton* btnSTATUSconsultar;
    QPushButton* btnNovoDefault;
    QPushButton* btnEmailEnviar;
    // "Eventos": a menu with the trip events of an authorised manifest.
    QPushButton* btnMDFEeventos;
    QAction* actIncluirCondutor;
    QAction* actIncluirDFe;
    QAction* actPagamentoOperacao;
    QCheckBox* ckInserirDefault;

    // The operations of the buttons on the current row; they throw their errors.
    void Enviar();
    void Imprimir(bool visualizar);
    void Consultar();
    void ExportarPDF(const std::string& arquivo);
    void ExportarXML(const std::string& arquivo);
    void ConsultarStatus();
    // Cancellation and closing dialogs; once the event is registered the list is reopened on
    // the row and the situation query runs as if its button had been clicked.
    void Cancelar();
    void Encerrar();
    // The trip events' dialogs (FrmMDFEeventosViagem.h); the list is reopened on the row once
    // the event is registered.
    void IncluirCondutor();
    void IncluirDFe();
    void PagamentoOperacao();
    void NovoDefault();
    // The e-mail dialog for the row's authorised XML.
    void EnviarEmail();
    // An open manifest whose earlier attempt left a key is deleted only when the authority
    // does not know the key (lifecycle::ConferirExclusao).
    void Excluir() override;

protected:
    void ConfigurarConsulta() override;

private:
    // The current row's manifest read from the database (its stored XML texts included).
    lifecycle::LinhaManifesto linhaAtual() const;
    void reabrirNaLinha();
    void habilitarPorSituacao();
    std::string arquivoExportacao(const char* sufixo, const char* filtro);

    data::TdtmDefault& dtmDefault_;
    data::TdtmMDFE& dtm_;
    config::Dialogos& dialogos_;
};

} // namespace varmet::screens
