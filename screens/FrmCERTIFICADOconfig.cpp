/*
 * Edits one row of the certificate configuration for a document model: signing certificate, token
 * module, web service target and proxy, report options, logo file, automatic e-mail and time zone.
 * Each editor is bound to a field of dtm.tabCERTIFICADO_CONFIG, so values live in the dataset
 * rather than in the screen. Abrir must run after construction and before the dialog is shown
 * (showConfig does both); it reopens the dataset for the model and either edits the found row or
 * appends one. Button handlers put the dataset into edit mode when needed and write the chosen
 * certificate, password or logo path into its fields.
 */
#include "screens/FrmCERTIFICADOconfig.h"

#include "config/Dialogos.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/EmitenteClass.h"
#include "data/Mascaras.h"
#include "data/ProtecaoSegredos.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "engine/ssl/ValidadeCertificado.h"
#include "screens/FrmImportarCertificado.h"
#include "screens/SeletorCertificado.h"
#include "ui/LigacaoCampo.h"
#include "ui/LigacaoValores.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace varmet::screens {

// Maps the model to the number stored in ID_MODELO. A value outside the four cases falls back to
// 58, the same as mMDFe.
int ModeloDoc(TDocModelo modelo) {
    switch (modelo) {
    case TDocModelo::mMDFe:
        return 58;
    case TDocModelo::mCTeOS:
        return 67;
    case TDocModelo::mCTe:
        return 57;
    case TDocModelo::mNFe:
        return 55;
    }
    return 58;
}

namespace {

// A linear search of data::ColunasSecretas by column name; it returns 0 when no secret column has
// that name.
int larguraSecreta(const char* coluna) {
    for (const data::ColunaSecreta& c : data::ColunasSecretas()) {
        if (std::string(c.nome) == coluna)
            return c.largura;
    }
    return 0;
}

} // namespace

TfrmCERTIFICADOconfig::TfrmCERTIFICADOconfig(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                                             TDocModelo modelo, QWidget* parent)
    : ui::TfrmDefaultCadastro(&dtm.tabCERTIFICADO_CONFIG, parent, &dialogos), dtm_(dtm),
      modelo_(modelo) {
    setObjectName("frmCERTIFICADOconfig");
    setWindowTitle("Configurações do Sistema");
    // This is the same dataset handed to the base screen, so every editor bound below works on the
    // row that screen handles.
    data::DataSet& ds = dtm.tabCERTIFICADO_CONFIG;
    // Seletor and EscolherLogomarca are replaceable choosers. By default they show the certificate
    // picker and an image file dialog, and an empty logo path means the choice was cancelled.
    Seletor = [this](const engine::TListaCertificados& lista) {
        return SeletorCertificado::Escolher(lista, this);
    };
    EscolherLogomarca = [this] {
        return QFileDialog::getOpenFileName(this, "Procurar logomarca", QString(),
                                            "Arquivos de imagem (*.jpg *.jpeg *.bmp)")
            .toStdString();
    };

    // Widgets are owned by the screen (Qt parents).
    auto edit = [&](QWidget* pai, const char* campo, bool senha = false) {
        auto* e = new QLineEdit(pai);
        e->setObjectName(QString("edt") + campo);
        if (senha) {
            e->setEchoMode(QLineEdit::Password);
            e->setMaxLength(larguraSecreta(campo));
        } else if (const data::Field* f = ds.findField(campo); f && f->isText() && f->size() > 0) {
            e->setMaxLength(f->size());
        }
        ui::LigarEdit(*e, ds, campo);
        return e;
    };
    auto combo = [&](QWidget* pai, const char* campo, const QStringList& itens) {
        auto* c = new QComboBox(pai);
        c->setObjectName(QString("cbx") + campo);
        c->addItems(itens);
        ui::LigarComboBox(*c, ds, campo);
        return c;
    };
    auto caixa = [&](QWidget* pai, const char* campo, const char* titulo) {
        auto* c = new QCheckBox(QString::fromUtf8(titulo), pai);
        c->setObjectName(QString("chk") + campo);
        ui::LigarCheckBox(*c, ds, campo);
        return c;
    };
    auto rotulo = [](QWidget* pai, const char* texto) {
        return new QLabel(QString::fromUtf8(texto), pai);
    };

    // The base screen's first tab is relabelled and filled here; "Outras" is added later as a
    // second tab.
    pageDefault->setTabText(0, "Configurações");
    auto* conf = new QVBoxLayout(tabDefault);

    auto* grpCertificado = new QGroupBox("Certificado", tabDefault);
    auto* gc = new QGridLayout(grpCertificado);
    gc->addWidget(rotulo(grpCertificado, "Número de Série"), 0, 0);
    gc->addWidget(rotulo(grpCertificado, "Senha"), 0, 3);
    edtCERTIFICADO_NUMERO = edit(grpCertificado, "CERTIFICADO_NUMERO");
    gc->addWidget(edtCERTIFICADO_NUMERO, 1, 0);
    btnCertificado = new QPushButton("...", grpCertificado);
    btnCertificado->setObjectName("btnCertificado");
    btnCertificado->setToolTip("Selecionar o certificado digital");
    btnCertificado->setAutoDefault(false);
    btnCertificado->setFixedWidth(32);
    gc->addWidget(btnCertificado, 1, 1);
    btnImportarCertificado = new QPushButton("Importar...", grpCertificado);
    btnImportarCertificado->setObjectName("btnImportarCertificado");
    btnImportarCertificado->setToolTip("Importar um certificado digital (arquivo PFX/P12)");
    btnImportarCertificado->setAutoDefault(false);
    gc->addWidget(btnImportarCertificado, 1, 2);
    edtCERTIFICADO_SENHA = edit(grpCertificado, "CERTIFICADO_SENHA", true);
    gc->addWidget(edtCERTIFICADO_SENHA, 1, 3);
    lblCertificadoDados = new QLabel(grpCertificado);
    lblCertificadoDados->setObjectName("lblCertificadoDados");
    lblCertificadoDados->setWordWrap(true);
    // Room for the two lines a certificate's description takes, with the module row below.
    lblCertificadoDados->setMinimumHeight(2 * lblCertificadoDados->fontMetrics().lineSpacing() + 4);
    gc->addWidget(lblCertificadoDados, 2, 0, 1, 4);
    gc->addWidget(rotulo(grpCertificado, "Módulo PKCS#11 do token ou cartão (A3; vazio: o do sistema)"),
                  3, 0, 1, 4);
    edtPKCS11_MODULO = edit(grpCertificado, "PKCS11_MODULO");
    // The placeholder shows the module used when the field is left empty, as the caption above
    // says.
    edtPKCS11_MODULO->setPlaceholderText(QString::fromStdString(engine::ModuloPkcs11Padrao()));
    edtPKCS11_MODULO->setToolTip("Biblioteca do token ou leitor de cartão, por exemplo "
                                 "/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so");
    gc->addWidget(edtPKCS11_MODULO, 4, 0, 1, 4);
    gc->setColumnStretch(0, 3);
    gc->setColumnStretch(3, 2);
    conf->addWidget(grpCertificado);

    auto* grpWeb = new QGroupBox("WebService", tabDefault);
    auto* gw = new QGridLayout(grpWeb);
    gw->addWidget(rotulo(grpWeb, "Selecione UF da SEFAZ-Autorizadora (Emitente):"), 0, 0);
    cbxWS_UF_DESTINO = new QComboBox(grpWeb);
    cbxWS_UF_DESTINO->setObjectName("cbxWS_UF_DESTINO");
    // Each state code is both the visible text and the item's data, for the value-based binding
    // that follows.
    for (const char* uf :
         {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
          "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"}) {
        cbxWS_UF_DESTINO->addItem(uf, QString(uf));
    }
    ui::LigarComboBoxValores(*cbxWS_UF_DESTINO, ds, "WS_UF_DESTINO");
    gw->addWidget(cbxWS_UF_DESTINO, 0, 1);
    gw->addWidget(rotulo(grpWeb, "Selecione o Ambiente de Destino"), 1, 0);
    cbxID_TIPO_AMBIENTE = combo(grpWeb, "ID_TIPO_AMBIENTE", {"Produção", "Homologação"});
    gw->addWidget(cbxID_TIPO_AMBIENTE, 1, 1);

    // The proxy group sits inside the web service group and spans both of its columns.
    auto* grpProxy = new QGroupBox("Proxy", grpWeb);
    auto* gp = new QGridLayout(grpProxy);
    gp->addWidget(rotulo(grpProxy, "Host"), 0, 0);
    gp->addWidget(rotulo(grpProxy, "Porta"), 0, 1);
    gp->addWidget(rotulo(grpProxy, "Usuário"), 0, 2);
    gp->addWidget(rotulo(grpProxy, "Senha"), 0, 3);
    edtWS_PROXY_HOST = edit(grpProxy, "WS_PROXY_HOST");
    edtWS_PROXY_PORTA = edit(grpProxy, "WS_PROXY_PORTA");
    edtWS_PROXY_USUARIO = edit(grpProxy, "WS_PROXY_USUARIO");
    edtWS_PROXY_SENHA = edit(grpProxy, "WS_PROXY_SENHA", true);
    gp->addWidget(edtWS_PROXY_HOST, 1, 0);
    gp->addWidget(edtWS_PROXY_PORTA, 1, 1);
    gp->addWidget(edtWS_PROXY_USUARIO, 1, 2);
    gp->addWidget(edtWS_PROXY_SENHA, 1, 3);
    gp->setColumnStretch(0, 3);
    gw->addWidget(grpProxy, 2, 0, 1, 2);

    auto* opcoes = new QGridLayout;
    opcoes->addWidget(rotulo(grpWeb, "SSLType"), 0, 0);
    opcoes->addWidget(rotulo(grpWeb, "Forma de Emissão"), 0, 1);
    opcoes->addWidget(rotulo(grpWeb, "Orientação do Relatório"), 0, 2);
    cbxID_SSL_TYPE = combo(
        grpWeb, "ID_SSL_TYPE",
        {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1", "LT_TLSv1_1", "LT_TLSv1_2", "LT_SSHv2"});
    cbxID_FORMA_EMISSAO = combo(grpWeb, "ID_FORMA_EMISSAO", {"Normal", "Contigência"});
    cbxID_REPORT_ORIENTACAO = combo(grpWeb, "ID_REPORT_ORIENTACAO", {"Retrato", "Paisagem"});
    opcoes->addWidget(cbxID_SSL_TYPE, 1, 0);
    opcoes->addWidget(cbxID_FORMA_EMISSAO, 1, 1);
    opcoes->addWidget(cbxID_REPORT_ORIENTACAO, 1, 2);
    gw->addLayout(opcoes, 3, 0, 1, 2);
    chkMANTER_ARQUIVOS_TEMPORARIOS =
        caixa(grpWeb, "MANTER_ARQUIVOS_TEMPORARIOS", "Salvar Arquivos de Envio e Resposta");
    chkCAMPOS_FAT_OBRIGATORIO = caixa(grpWeb, "CAMPOS_FAT_OBRIGATORIO", "Campos FAT Obrigatórios");
    gw->addWidget(chkMANTER_ARQUIVOS_TEMPORARIOS, 4, 0);
    gw->addWidget(chkCAMPOS_FAT_OBRIGATORIO, 4, 1);
    conf->addWidget(grpWeb);

    auto* grpLogo = new QGroupBox("Logomarca", tabDefault);
    auto* gl = new QGridLayout(grpLogo);
    gl->addWidget(rotulo(grpLogo, "Local do arquivo"), 0, 0);
    edtLOGOMARCA = edit(grpLogo, "LOGOMARCA");
    gl->addWidget(edtLOGOMARCA, 1, 0);
    btnLogomarca = new QPushButton("...", grpLogo);
    btnLogomarca->setObjectName("btnLogomarca");
    btnLogomarca->setToolTip("Procurar logomarca");
    btnLogomarca->setAutoDefault(false);
    btnLogomarca->setFixedWidth(32);
    gl->addWidget(btnLogomarca, 1, 1);
    conf->addWidget(grpLogo);
    conf->addStretch(1);

    tabOutras = new QWidget(pageDefault);
    tabOutras->setObjectName("tabOutras");
    pageDefault->addTab(tabOutras, "Outras");
    auto* outras = new QVBoxLayout(tabOutras);
    chkEMAIL_ENVIAR = caixa(tabOutras, "EMAIL_ENVIAR", "Envia E-Mail Automático");
    outras->addWidget(chkEMAIL_ENVIAR);

    auto* grpFuso = new QGroupBox("TimeZone", tabOutras);
    auto* gf = new QGridLayout(grpFuso);
    gf->addWidget(rotulo(grpFuso, "Configuração de Fuso Horário"), 0, 0);
    gf->addWidget(rotulo(grpFuso, "Fuso Horário"), 0, 1);
    // The order matters: aplicarFuso enables the manual offset only for the third entry.
    cbxTIME_ZONE_MODO = combo(grpFuso, "TIME_ZONE_MODO",
                              {"Obter do Windows",
                               "Tramento alternativo (Tenta utilizar a UF para obter o TimeZone)",
                               "Entrada Manual"});
    cbxTIME_ZONE_MANUAL =
        combo(grpFuso, "TIME_ZONE_MANUAL", {"-02:00", "-03:00", "-04:00", "-05:00"});
    gf->addWidget(cbxTIME_ZONE_MODO, 1, 0);
    gf->addWidget(cbxTIME_ZONE_MANUAL, 1, 1);
    gf->setColumnStretch(0, 1);
    outras->addWidget(grpFuso);

    auto* grpEmail = new QGroupBox("E-Mail", tabOutras);
    auto* ge = new QGridLayout(grpEmail);
    ge->addWidget(rotulo(grpEmail, "Servidor SMTP"), 0, 0);
    ge->addWidget(rotulo(grpEmail, "Porta"), 0, 1);
    ge->addWidget(rotulo(grpEmail, "Usuário"), 2, 0);
    ge->addWidget(rotulo(grpEmail, "Senha"), 2, 1);
    edtEMAIL_SERVIDOR = edit(grpEmail, "EMAIL_SERVIDOR");
    edtEMAIL_PORTA = edit(grpEmail, "EMAIL_PORTA");
    edtEMAIL_USUARIO = edit(grpEmail, "EMAIL_USUARIO");
    edtEMAIL_SENHA = edit(grpEmail, "EMAIL_SENHA", true);
    ge->addWidget(edtEMAIL_SERVIDOR, 1, 0);
    ge->addWidget(edtEMAIL_PORTA, 1, 1);
    ge->addWidget(edtEMAIL_USUARIO, 3, 0);
    ge->addWidget(edtEMAIL_SENHA, 3, 1);
    chkEMAIL_SENHA_SEGURA = caixa(grpEmail, "EMAIL_SENHA_SEGURA", "Utiizar SSL");
    chkEMAIL_SENHA_TLS = caixa(grpEmail, "EMAIL_SENHA_TLS", "Utiizar TLS");
    ge->addWidget(chkEMAIL_SENHA_SEGURA, 4, 0);
    ge->addWidget(chkEMAIL_SENHA_TLS, 4, 1);
    ge->setColumnStretch(0, 3);
    ge->setColumnStretch(1, 1);
    outras->addWidget(grpEmail);
    outras->addStretch(1);

    // The enabled states follow the check box and the time zone mode as they change; Abrir applies
    // them once for the loaded row.
    connect(chkEMAIL_ENVIAR, &QCheckBox::toggled, this, [this] { aplicarEmail(); });
    connect(cbxTIME_ZONE_MODO, &QComboBox::currentIndexChanged, this, [this] { aplicarFuso(); });
    connect(btnCertificado, &QPushButton::clicked, this,
            [this] { Protegido([this] { SelecionarCertificado(); }); });
    connect(btnImportarCertificado, &QPushButton::clicked, this,
            [this] { Protegido([this] { ImportarCertificado(); }); });
    connect(btnLogomarca, &QPushButton::clicked, this,
            [this] { Protegido([this] { ProcurarLogomarca(); }); });
    // Any change to the serial's text, typed or set, rebuilds the certificate description below
    // the field.
    connect(edtCERTIFICADO_NUMERO, &QLineEdit::textChanged, this, [this] { mostrarCertificado(); });
}

void TfrmCERTIFICADOconfig::showConfig(data::TdtmDefault& dtm, config::Dialogos& dialogos,
                                       TDocModelo ADocModelo) {
    // The screen is modal and lives on the stack; Abrir loads the row before exec shows it.
    TfrmCERTIFICADOconfig tela(dtm, dialogos, ADocModelo);
    tela.Abrir();
    tela.exec();
}

void TfrmCERTIFICADOconfig::Abrir() {
    data::DataSet& ds = dtm_.tabCERTIFICADO_CONFIG;
    // The dataset is closed first, so the new ID_MODELO parameter takes effect on the next open.
    ds.close();
    ds.setParam("ID_MODELO", std::int64_t{ModeloDoc(modelo_)});
    ds.prepare();
    ds.open();
    // A row found for the model is edited in place. When none is found, a new row is appended with
    // ID_MODELO set, e.g. 57 for mCTe, so it belongs to this model.
    if (!ds.isEmpty()) {
        FOperacao = data::TOperacao::TEditar;
    } else {
        FOperacao = data::TOperacao::TIncluir;
        ds.append();
        ds.field("ID_MODELO").setInteger(ModeloDoc(modelo_));
    }
    // These run after loading so the enabled states and the certificate label match the loaded
    // values.
    aplicarEmail();
    aplicarFuso();
    mostrarCertificado();
}

void TfrmCERTIFICADOconfig::mostrarCertificado() {
    const std::string serie = edtCERTIFICADO_NUMERO->text().trimmed().toStdString();
    if (serie.empty()) {
        lblCertificadoDados->setText(
            "Nenhum certificado escolhido: use \"Importar...\" ou \"...\".");
        return;
    }
    // A PKCS#11 URI is described in full only when it matches the token certificate picked in this
    // session. Otherwise a generic note is shown, and the local repository is not searched.
    if (engine::EhUriPkcs11(serie)) {
        lblCertificadoDados->setText(QString::fromStdString(
            escolhidoToken_.UriPkcs11 == serie ? DescricaoCertificado(escolhidoToken_) + "  -  token " + escolhidoToken_.Token
                                               : std::string("Certificado em token ou cartão (A3): o PIN é pedido na primeira assinatura.")));
        return;
    }
    // An empty PastaRepositorio uses the repository's default location.
    const engine::RepositorioCertificados repositorio =
        PastaRepositorio.empty() ? engine::RepositorioCertificados()
                                 : engine::RepositorioCertificados(PastaRepositorio);
    const engine::CertificadoX509 c = repositorio.Localizar(serie);
    if (c.Vazio()) {
        lblCertificadoDados->setText("Certificado não encontrado neste computador: importe o "
                                     "arquivo do certificado (\"Importar...\").");
        return;
    }
    lblCertificadoDados->setText(QString::fromStdString(DescricaoCertificado(c.Dados())));
}

std::string TfrmCERTIFICADOconfig::DescricaoCertificado(const engine::TDadosCertificado& d) {
    // The parts are joined with a spaced dash. The text ends in "VENCIDO em" when Validade reports
    // Vencido, and in "válido até" for any other state.
    std::string texto = d.RazaoSocial() + "  -  CNPJ " + data::FormatarCPFCNPJ(d.CNPJ) +
                        "  -  emitido por " + d.Certificadora() + "  -  ";
    texto += engine::Validade(d, mdfe::DateTime::now()) == engine::ValidadeCertificado::Vencido
                 ? "VENCIDO em " + d.DataVenc.format("dd/mm/yyyy")
                 : "válido até " + d.DataVenc.format("dd/mm/yyyy");
    return texto;
}

void TfrmCERTIFICADOconfig::aplicarEmail() {
    const bool enviar = chkEMAIL_ENVIAR->isChecked();
    // These editors are enabled only while automatic e-mail is checked.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtEMAIL_SENHA, edtEMAIL_PORTA, edtEMAIL_USUARIO,
                                         edtEMAIL_SERVIDOR, chkEMAIL_SENHA_SEGURA}) {
        w->setEnabled(enviar);
    }
}

void TfrmCERTIFICADOconfig::aplicarFuso() {
    // Only index 2, "Entrada Manual", enables the manual offset.
    cbxTIME_ZONE_MANUAL->setEnabled(cbxTIME_ZONE_MODO->currentIndex() == 2);
}

void TfrmCERTIFICADOconfig::SelecionarCertificado() {
    data::DataSet& ds = dtm_.tabCERTIFICADO_CONFIG;
    std::string serie;
    {
        // A short-lived facade over the user's certificate store.
        engine::TDFeSSL ssl;
        ssl.SetSSLCryptLib(engine::TSSLCryptLib::cryWinCrypt);
        ssl.SetSSLHttpLib(engine::TSSLHttpLib::httpWinHttp);
        ssl.SetSSLXmlSignLib(engine::TSSLXmlSignLib::xsLibXml2);
        // The facade takes the repository folder and the module typed on screen, not a saved
        // value, so an unsaved module path is already used for the listing.
        ssl.PastaRepositorio = PastaRepositorio;
        ssl.SetModuloPkcs11(edtPKCS11_MODULO->text().trimmed().toStdString());
        // The list the picker showed, to describe a token certificate once chosen.
        engine::TListaCertificados vistos;
        // The wrapper copies the listed certificates before delegating to Seletor. The facade
        // returns only a serial or URI, so the copy is what lets the token's data be found
        // afterwards.
        ssl.Seletor = [this, &vistos](const engine::TListaCertificados& lista) {
            vistos = lista;
            return Seletor(lista);
        };
        serie = ssl.SelecionarCertificado();
        // Only a token entry whose URI equals the choice is kept; choosing a file-store
        // certificate leaves escolhidoToken_ as it was.
        for (const auto& d : vistos) {
            if (!d.UriPkcs11.empty() && d.UriPkcs11 == serie)
                escolhidoToken_ = d;
        }
    }
    if (serie.empty())
        return; // cancelled: the certificate set stays
    // Edit mode is entered only when the dataset is not already editing.
    if (!ds.editing())
        ds.edit();
    ds.field("CERTIFICADO_NUMERO").setString(serie);
    // A token certificate's validity is checked against the data the picker listed, not against
    // the local repository.
    if (engine::EhUriPkcs11(serie)) {
        const std::string aviso = engine::AvisoValidade(escolhidoToken_, mdfe::DateTime::now());
        if (!aviso.empty() && dialogos())
            dialogos()->mensagem(aviso, "Aviso!", config::Icone::Aviso);
        return;
    }
    const engine::RepositorioCertificados repositorio =
        PastaRepositorio.empty() ? engine::RepositorioCertificados()
                                 : engine::RepositorioCertificados(PastaRepositorio);
    // A serial not found in the local repository gives no warning.
    const engine::CertificadoX509 escolhido = repositorio.Localizar(serie);
    const std::string aviso =
        escolhido.Vazio() ? std::string()
                          : engine::AvisoValidade(escolhido.Dados(), mdfe::DateTime::now());
    // Without a dialog service the warning is dropped.
    if (!aviso.empty() && dialogos())
        dialogos()->mensagem(aviso, "Aviso!", config::Icone::Aviso);
}

void TfrmCERTIFICADOconfig::ImportarCertificado() {
    // The import screen receives the emitter's CNPJ and this screen's repository folder.
    TfrmImportarCertificado tela(*dialogos(), dtm_.emitente().CNPJ, this);
    tela.PastaRepositorio = PastaRepositorio;
    // Any result other than acceptance leaves the fields unchanged.
    if (tela.exec() != QDialog::Accepted)
        return;
    data::DataSet& ds = dtm_.tabCERTIFICADO_CONFIG;
    if (!ds.editing())
        ds.edit();
    // Both the imported serial and the password typed in the import screen are written to the row.
    ds.field("CERTIFICADO_NUMERO").setString(tela.Importado().NumeroSerie);
    ds.field("CERTIFICADO_SENHA").setString(tela.Senha());
}

void TfrmCERTIFICADOconfig::ProcurarLogomarca() {
    // With no chooser, or a cancelled choice, the path is empty and LOGOMARCA keeps its value.
    const std::string arquivo = EscolherLogomarca ? EscolherLogomarca() : std::string();
    if (arquivo.empty())
        return;
    data::DataSet& ds = dtm_.tabCERTIFICADO_CONFIG;
    if (!ds.editing())
        ds.edit();
    ds.field("LOGOMARCA").setString(arquivo);
}

} // namespace varmet::screens
