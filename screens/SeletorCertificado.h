#pragma once

// The certificate picker ("Selecione um Certificado"): the certificates offered (holder, CNPJ,
// issuer, validity and serial number, whatever store they come from); returns the chosen one's
// serial number, empty when the operator cancels. Expired certificates are marked and cannot
// be chosen.

#ifndef Q_MOC_RUN
#include "engine/ssl/DadosCertificado.h"
#include "mdfe/DateTime.h"
#endif

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace varmet::screens {

class SeletorCertificado final : public QDialog {
    Q_OBJECT
public:
    // agora: the moment validity is judged at.
    explicit SeletorCertificado(const engine::TListaCertificados& lista, QWidget* parent = nullptr,
                                mdfe::DateTime agora = mdfe::DateTime::now());

    QTableWidget* grade;
    QLabel* lblAviso;
    QPushButton* btnOK;
    // The serial number of the chosen row ("" when none or expired).
    std::string escolhido() const;

    // Shows the picker modally.
    static std::string Escolher(const engine::TListaCertificados& lista, QWidget* parent = nullptr);

private:
    void linhaMudou();
    std::vector<bool> vencidos_;
    std::vector<std::string> identificacoes_; // serial number or PKCS#11 URI of each row
};

} // namespace varmet::screens
