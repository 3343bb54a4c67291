/*
 * Shows the offered certificates as a read-only table with one row per certificate and returns the
 * chosen one's identification. Two per-row vectors are kept in step with the table: whether each
 * row is expired, and the string `escolhido` returns. The constructor fills the table, widens the
 * dialog to fit its columns, connects OK, double-click and row changes, and preselects the first
 * unexpired row. `linhaMudou` keeps the OK button and the warning in line with the current row.
 * `Escolher` runs the dialog modally and reads the choice after it closes.
 */
#include "screens/SeletorCertificado.h"

#include "data/Mascaras.h"
#include "engine/ssl/ValidadeCertificado.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace varmet::screens {

namespace {

// Column order of the table; kColunas counts them and sizes both the table and each row's text
// array.
enum Coluna { kTitular, kCNPJ, kEmissor, kValidade, kLocal, kSerie, kColunas };

} // namespace

SeletorCertificado::SeletorCertificado(const engine::TListaCertificados& lista, QWidget* parent,
                                       mdfe::DateTime agora)
    : QDialog(parent) {
    setObjectName("SeletorCertificado");
    setWindowTitle("Selecione um Certificado");
    resize(960, 320);
    // Widgets are owned by the dialog (Qt parents).
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Selecione o Certificado que deseja utilizar:", this));
    // The row count is the list size, so row i always describes lista[i], vencidos_[i] and
    // identificacoes_[i].
    const int linhas = static_cast<int>(lista.size());
    grade = new QTableWidget(linhas, kColunas, this);
    grade->setObjectName("grade");
    grade->setHorizontalHeaderLabels(
        {"Emitido para", "CNPJ", "Emitido por", "Validade", "Onde está", "Número de Série"});
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < linhas; ++i) {
        const engine::TDadosCertificado& c = lista[static_cast<std::size_t>(i)];
        // Validity is judged at `agora`, so a fixed moment gives fixed expiry marks regardless of
        // when the dialog is built.
        const bool vencido =
            engine::Validade(c, agora) == engine::ValidadeCertificado::Vencido;
        vencidos_.push_back(vencido);
        identificacoes_.push_back(engine::IdentificacaoCertificado(c));
        // A3 certificates live on a token or smart card; the others in this computer's store.
        const std::string local = c.UriPkcs11.empty() ? "Computador (A1)" : "Token " + c.Token + " (A3)";
        // A null expiry date shows as an empty cell, or as " (vencido)" alone when the certificate
        // is also expired.
        const std::string validade =
            c.DataVenc.isNull() ? std::string() : c.DataVenc.format("dd/mm/yyyy");
        const std::string colunas[kColunas] = {
            c.RazaoSocial(), data::FormatarCPFCNPJ(c.CNPJ), c.Certificadora(),
            vencido ? validade + " (vencido)" : validade, local, c.NumeroSerie};
        for (int j = 0; j < kColunas; ++j) {
            auto* item = new QTableWidgetItem(QString::fromStdString(colunas[j]));
            // Expired rows are only greyed and can still be selected; `linhaMudou` and `escolhido`
            // are what refuse them.
            if (vencido)
                item->setForeground(Qt::gray);
            grade->setItem(i, j, item);
        }
    }
    grade->resizeColumnsToContents();
    // Wide enough for every column whole (the serial number is long), within a laptop screen.
    int colunas = 0;
    for (int j = 0; j < kColunas; ++j) colunas += grade->columnWidth(j);
    const int precisa = colunas + 2 * grade->frameWidth() +
                        grade->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * 12;
    resize(std::clamp(precisa, width(), 1340), height());
    layout->addWidget(grade, 1);
    lblAviso = new QLabel(this);
    lblAviso->setObjectName("lblAviso");
    layout->addWidget(lblAviso);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = botoes->button(QDialogButtonBox::Ok);
    btnOK->setText("OK");
    botoes->button(QDialogButtonBox::Cancel)->setText("Cancelar");
    layout->addWidget(botoes);
    // The accepted signal closes the dialog only for a usable row, independently of whether OK is
    // enabled.
    connect(botoes, &QDialogButtonBox::accepted, this, [this] {
        if (!escolhido().empty())
            accept();
    });
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking an expired row does nothing, because `escolhido` is empty for it.
    connect(grade, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!escolhido().empty())
            accept();
    });
    connect(grade, &QTableWidget::currentCellChanged, this, [this] { linhaMudou(); });
    // The first certificate that can be chosen.
    for (int i = 0; i < linhas; ++i) {
        if (!vencidos_[static_cast<std::size_t>(i)]) {
            grade->selectRow(i);
            break;
        }
    }
    // Run once so the button and the warning match the initial row, or the absence of one.
    linhaMudou();
}

void SeletorCertificado::linhaMudou() {
    const int linha = grade->currentRow();
    // `currentRow` is -1 when there is no current row; the test comes before the vector is
    // indexed.
    const bool vencido = linha >= 0 && vencidos_[static_cast<std::size_t>(linha)];
    btnOK->setEnabled(linha >= 0 && !vencido);
    lblAviso->setText(vencido ? "Este certificado está vencido e não pode ser usado para assinar."
                              : QString());
}

std::string SeletorCertificado::escolhido() const {
    const int linha = grade->currentRow();
    if (linha < 0 || vencidos_[static_cast<std::size_t>(linha)])
        return {};
    return identificacoes_[static_cast<std::size_t>(linha)];
}

std::string SeletorCertificado::Escolher(const engine::TListaCertificados& lista, QWidget* parent) {
    SeletorCertificado d(lista, parent);
    // The dialog lives on the stack and its table is read after `exec` returns; Cancel or closing
    // the window gives an empty string.
    return d.exec() == QDialog::Accepted ? d.escolhido() : std::string();
}

} // namespace varmet::screens
