#pragma once

// "Configurações do Sistema": the current company's certificate and service settings for one
// fiscal model (the row of CERTIFICADO_CONFIG): signing certificate, authorising state and
// environment, proxy, printing and file options, time zone and the SMTP account. The rules of
// the row (defaults, row number, required fields, protected passwords) are those of
// tabCERTIFICADO_CONFIG.

#ifndef Q_MOC_RUN
#include "engine/ssl/DFeSSL.h"
#endif
#include "ui/FrmDefaultCadastro.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varmet::data {
class TdtmDefault;
}

namespace varmet::screens {

// The fiscal models, in this order; ModeloDoc gives their numbers (58, 67, 57, 55).
enum class TDocModelo { mMDFe, mCTeOS, mCTe, mNFe };
int ModeloDoc(TDocModelo modelo);

class TfrmCERTIFICADOconfig final : public ui::TfrmDefaultCadastro {
    Q_OBJECT
public:
    TfrmCERTIFICADOconfig(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                          TDocModelo modelo = TDocModelo::mMDFe, QWidget* parent = nullptr);

    // Creates the screen, opens the settings of the model, shows it modally and frees it.
    static void showConfig(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                           TDocModelo ADocModelo);

    // Opens the current company's row of the model: TEditar when it exists, otherwise TIncluir
    // with a new row (the defaults of the dataset, ID_MODELO of the model).
    void Abrir();
    TDocModelo DocModelo() const { return modelo_; }

    // How the certificate and the logo are chosen (a Qt picker and a file dialog by default;
    // tests replace them). The file chooser returns the path, empty when cancelled.
    engine::TDFeSSLSeletor Seletor;
    std::function<std::string()> EscolherLogomarca;
    // Folder of the certificate store (empty: the user's store).
    std::string PastaRepositorio;

    // The certificate button: lists the store, lets the operator choose and stores the chosen
    // serial number; cancelling keeps the serial already set. The password may be typed
    // before or after. A certificate expiring within 30 days is warned about. A failure
    // leaves the row unchanged and is thrown.
    void SelecionarCertificado();
    // The import button: the import dialog; an imported certificate becomes the row's
    // certificate, with the password it was opened with.
    void ImportarCertificado();
    // The logo button: stores the chosen file's path.
    void ProcurarLogomarca();

    // Tab "Configurações"
    QLineEdit* edtCERTIFICADO_NUMERO;
    QLineEdit* edtPKCS11_MODULO;
    QLineEdit* edtCERTIFICADO_SENHA;
    QPushButton* btnCertificado;
    QPushButton* btnImportarCertificado;
    // Holder, CNPJ, issuer and validity of the certificate set, as found in this computer's
    // store.
    QLabel* lblCertificadoDados;
    QComboBox* cbxWS_UF_DESTINO;
    QComboBox* cbxID_TIPO_AMBIENTE;
    QLineEdit* edtWS_PROXY_HOST;
    QLineEdit* edtWS_PROXY_PORTA;
    QLineEdit* edtWS_PROXY_USUARIO;
    QLineEdit* edtWS_PROXY_SENHA;
    QComboBox* cbxID_SSL_TYPE;
    QComboBox* cbxID_FORMA_EMISSAO;
    QComboBox* cbxID_REPORT_ORIENTACAO;
    QCheckBox* chkMANTER_ARQUIVOS_TEMPORARIOS;
    QCheckBox* chkCAMPOS_FAT_OBRIGATORIO;
    QLineEdit* edtLOGOMARCA;
    QPushButton* btnLogomarca;
    // Tab "Outras"
    QWidget* tabOutras;
    QCheckBox* chkEMAIL_ENVIAR;
    QComboBox* cbxTIME_ZONE_MODO;
    QComboBox* cbxTIME_ZONE_MANUAL;
    QLineEdit* edtEMAIL_SERVIDOR;
    QLineEdit* edtEMAIL_PORTA;
    QLineEdit* edtEMAIL_USUARIO;
    QLineEdit* edtEMAIL_SENHA;
    QCheckBox* chkEMAIL_SENHA_SEGURA;
    QCheckBox* chkEMAIL_SENHA_TLS;

private:
    void mostrarCertificado();
    static std::string DescricaoCertificado(const engine::TDadosCertificado& d);
    engine::TDadosCertificado escolhidoToken_; // the token certificate last chosen in the picker
    // The SMTP controls (TLS excepted) only while sending is on.
    void aplicarEmail();
    // "Fuso Horário" only in manual mode.
    void aplicarFuso();

    data::TdtmDefault& dtm_;
    TDocModelo modelo_;
};

} // namespace varmet::screens
