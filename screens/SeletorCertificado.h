#pragma once

// The certificate picker: the certificates of the user's store in a list (serial number, holder,
// CNPJ, expiry, issuing authority); returns the chosen one's serial number, empty when the
// operator cancels.

#ifndef Q_MOC_RUN
#include "engine/ssl/DadosCertificado.h"
#endif

#include <QDialog>

#include <string>

class QTableWidget;

namespace varmet::screens {

class SeletorCertificado final : public QDialog {
    Q_OBJECT
public:
    explicit SeletorCertificado(const engine::TListaCertificados& lista, QWidget* parent = nullptr);

    QTableWidget* grade;
    // The serial number of the chosen row ("" when none).
    std::string escolhido() const;

    // Shows the picker modally.
    static std::string Escolher(const engine::TListaCertificados& lista, QWidget* parent = nullptr);
};

} // namespace varmet::screens
