#include "screens/SeletorCertificado.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace varmet::screens {

namespace {

QString dataTexto(const mdfe::DateTime& d) {
    if (d.isNull())
        return {};
    char texto[16];
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", d.day(), d.month(), d.year());
    return texto;
}

} // namespace

SeletorCertificado::SeletorCertificado(const engine::TListaCertificados& lista, QWidget* parent)
    : QDialog(parent) {
    setObjectName("SeletorCertificado");
    setWindowTitle("Selecione um certificado");
    resize(760, 320);
    // Widgets are owned by the dialog (Qt parents).
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Certificados digitais disponíveis:", this));
    grade = new QTableWidget(static_cast<int>(lista.size()), 5, this);
    grade->setObjectName("grade");
    grade->setHorizontalHeaderLabels(
        {"Número de Série", "Emitido para", "CNPJ", "Validade", "Certificadora"});
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < static_cast<int>(lista.size()); ++i) {
        const engine::TDadosCertificado& c = lista[static_cast<std::size_t>(i)];
        const QString colunas[] = {QString::fromStdString(c.NumeroSerie),
                                   QString::fromStdString(c.RazaoSocial()),
                                   QString::fromStdString(c.CNPJ), dataTexto(c.DataVenc),
                                   QString::fromStdString(c.Certificadora())};
        for (int j = 0; j < 5; ++j)
            grade->setItem(i, j, new QTableWidgetItem(colunas[j]));
    }
    grade->resizeColumnsToContents();
    if (!lista.empty())
        grade->selectRow(0);
    layout->addWidget(grade, 1);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Ok)->setText("OK");
    botoes->button(QDialogButtonBox::Cancel)->setText("Cancelar");
    botoes->button(QDialogButtonBox::Ok)->setEnabled(!lista.empty());
    layout->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(grade, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
}

std::string SeletorCertificado::escolhido() const {
    const int linha = grade->currentRow();
    if (linha < 0 || !grade->item(linha, 0))
        return {};
    return grade->item(linha, 0)->text().toStdString();
}

std::string SeletorCertificado::Escolher(const engine::TListaCertificados& lista, QWidget* parent) {
    SeletorCertificado d(lista, parent);
    return d.exec() == QDialog::Accepted ? d.escolhido() : std::string();
}

} // namespace varmet::screens
