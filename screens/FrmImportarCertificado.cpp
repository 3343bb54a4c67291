/*
 * Dialog that reads a PFX/P12 file and its password, checks them, shows the holder, CNPJ, issuer
 * and expiry, and after confirmation imports the certificate into the store. The store is either
 * the folder in PastaRepositorio or the default one. Confirmar throws when the file is missing,
 * unreadable or fails the check. Only a successful import records the imported certificate and its
 * password and then calls the base confirmation.
 */
#include "screens/FrmImportarCertificado.h"

#include "config/Dialogos.h"
#include "data/Mascaras.h"
#include "engine/ssl/RepositorioCertificados.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace varmet::screens {

namespace {

// The file is read whole in binary mode, since PFX content is not text; a file that cannot be
// opened throws with its path.
std::string LerArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        throw std::runtime_error("Arquivo do certificado não encontrado: " + caminho);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Same company when the first 8 digits (the company root) agree.
bool MesmaEmpresa(const std::string& a, const std::string& b) {
    // Strings shorter than eight characters never match; for example, "11222333000144" and
    // "11222333000225" match because "11222333" is the same.
    return a.size() >= 8 && b.size() >= 8 && a.compare(0, 8, b, 0, 8) == 0;
}

} // namespace

TfrmImportarCertificado::TfrmImportarCertificado(config::Dialogos& dialogos,
                                                 std::string cnpjEmpresa, QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dialogos), cnpjEmpresa_(std::move(cnpjEmpresa)) {
    setObjectName("frmImportarCertificado");
    setWindowTitle("Importar Certificado Digital");
    btnConfirmar->setText("Importar");
    // The default chooser is a file dialog that starts in the home folder; it returns an empty
    // string when cancelled, and it can be replaced.
    EscolherArquivo = [this] {
        return QFileDialog::getOpenFileName(this, "Selecione o arquivo do certificado",
                                            QDir::homePath(),
                                            "Certificados digitais (*.pfx *.p12);;"
                                            "Todos os arquivos (*)")
            .toStdString();
    };

    // Owned by the dialog (Qt parents).
    auto* corpo = new QVBoxLayout(pnlCorpo);
    corpo->setContentsMargins(10, 10, 10, 4);
    auto* grade = new QGridLayout;
    grade->addWidget(new QLabel("Arquivo do certificado (PFX/P12)", pnlCorpo), 0, 0, 1, 2);
    edtArquivo = new QLineEdit(pnlCorpo);
    edtArquivo->setObjectName("edtArquivo");
    ui::EntradaLivre(*edtArquivo);
    grade->addWidget(edtArquivo, 1, 0);
    btnProcurar = new QPushButton("...", pnlCorpo);
    btnProcurar->setObjectName("btnProcurar");
    btnProcurar->setToolTip("Procurar o arquivo do certificado");
    btnProcurar->setAutoDefault(false);
    btnProcurar->setFixedWidth(32);
    grade->addWidget(btnProcurar, 1, 1);
    grade->addWidget(new QLabel("Senha do certificado", pnlCorpo), 2, 0, 1, 2);
    edtSenha = new QLineEdit(pnlCorpo);
    edtSenha->setObjectName("edtSenha");
    edtSenha->setEchoMode(QLineEdit::Password);
    grade->addWidget(edtSenha, 3, 0);
    corpo->addLayout(grade);

    auto* grpDados = new QGroupBox("Dados do certificado", pnlCorpo);
    grpDados->setObjectName("grpDados");
    auto* dados = new QFormLayout(grpDados);
    auto rotulo = [grpDados](const char* nome) {
        auto* l = new QLabel(grpDados);
        l->setObjectName(nome);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblTitular = rotulo("lblTitular");
    lblCNPJ = rotulo("lblCNPJ");
    lblEmissor = rotulo("lblEmissor");
    lblValidade = rotulo("lblValidade");
    dados->addRow("Titular:", lblTitular);
    dados->addRow("CNPJ:", lblCNPJ);
    dados->addRow("Emitido por:", lblEmissor);
    dados->addRow("Válido até:", lblValidade);
    corpo->addWidget(grpDados);
    corpo->addStretch(1);

    connect(btnProcurar, &QPushButton::clicked, this, [this] {
        // With no chooser, or an empty answer, the typed path is left unchanged.
        const std::string arquivo = EscolherArquivo ? EscolherArquivo() : std::string();
        if (!arquivo.empty())
            edtArquivo->setText(QString::fromStdString(arquivo));
    });
    resize(520, 300);
}

void TfrmImportarCertificado::mostrar(const engine::TDadosCertificado& d) {
    lblTitular->setText(QString::fromStdString(d.RazaoSocial()));
    lblCNPJ->setText(QString::fromStdString(data::FormatarCPFCNPJ(d.CNPJ)));
    lblEmissor->setText(QString::fromStdString(d.Certificadora()));
    lblValidade->setText(QString::fromStdString(d.DataVenc.format("dd/mm/yyyy")));
}

void TfrmImportarCertificado::Confirmar() {
    // The path is trimmed; an empty path puts the focus back on its edit and throws.
    const std::string arquivo = edtArquivo->text().trimmed().toStdString();
    if (arquivo.empty()) {
        edtArquivo->setFocus();
        throw std::runtime_error("Informe o arquivo do certificado (PFX/P12).");
    }
    std::string senha = edtSenha->text().toStdString();
    const std::string pfx = LerArquivo(arquivo);
    // The labels are cleared before the check, so a file that fails does not leave the previous
    // certificate's data on display.
    for (QLabel* l : {lblTitular, lblCNPJ, lblEmissor, lblValidade})
        l->clear();
    const engine::TDadosCertificado dados =
        engine::RepositorioCertificados::Conferir(pfx, senha).Dados();
    mostrar(dados);

    std::string pergunta = "Importar este certificado para uso no programa?\r\n\r\nTitular: " +
                           dados.RazaoSocial() + "\r\nCNPJ: " + data::FormatarCPFCNPJ(dados.CNPJ) +
                           "\r\nEmitido por: " + dados.Certificadora() +
                           "\r\nVálido até: " + dados.DataVenc.format("dd/mm/yyyy");
    // The warning is added only when the company's CNPJ is known and its first eight digits differ
    // from the certificate's.
    if (!cnpjEmpresa_.empty() && !MesmaEmpresa(dados.CNPJ, cnpjEmpresa_))
        pergunta += "\r\n\r\nAtenção: o CNPJ do certificado não é o da empresa atual (" +
                    data::FormatarCPFCNPJ(cnpjEmpresa_) + ").";
    // Answering "no" leaves the dialog open with the data shown and imports nothing.
    if (!dialogos()->perguntar(pergunta, "Confirmação"))
        return;
    const engine::RepositorioCertificados repositorio =
        PastaRepositorio.empty() ? engine::RepositorioCertificados()
                                 : engine::RepositorioCertificados(PastaRepositorio);
    // importado_ and senha_ are set only after Importar returns; the password is moved only after
    // its last use.
    importado_ = repositorio.Importar(pfx, senha);
    senha_ = std::move(senha);
    dialogos()->mensagem("Certificado importado com sucesso.", "Aviso!",
                         config::Icone::Informacao);
    // The base confirmation runs last, after the import and the message.
    ui::TfrmDefaultClean::Confirmar();
}

} // namespace varmet::screens
