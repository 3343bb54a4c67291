/*
 * Reformats a line edit's text with the masks of data/Mascaras.h and puts the caret back after the
 * typed text. AplicarMascara does one pass. LigarMascara runs it on every textChanged. Its own
 * setText emits textChanged again, and the early return stops that round once masking the text
 * gives back the same text.
 */
#include "ui/MascarasEdit.h"

#include "data/Mascaras.h"
#include "data/Regras.h"

#include <QLineEdit>

#include <algorithm>

namespace varmet::ui {

namespace {

std::string mascarar(const std::string& texto, MascaraEdit mascara) {
    switch (mascara) {
    case MascaraEdit::CNPJ: return data::MascaraCNPJDigitacao(texto);
    case MascaraEdit::CPF: return data::MascaraCPFDigitacao(texto);
    case MascaraEdit::CPFCNPJ: {
        const std::string c = data::SomenteNumerosCNPJ(texto);
        // The CNPJ mask is chosen when, after SomenteNumerosCNPJ, anything other than a digit is
        // left or more than 11 characters remain. For example, 12 digits take the CNPJ mask and 11
        // digits take the CPF mask.
        const bool letras = std::any_of(c.begin(), c.end(), [](char x) { return x < '0' || x > '9'; });
        return c.size() > 11 || letras ? data::MascaraCNPJDigitacao(texto)
                                       : data::MascaraCPFDigitacao(texto);
    }
    case MascaraEdit::CEP: return data::MascaraCEPDigitacao(texto);
    case MascaraEdit::TELEFONE: return data::FormatarTelefone(texto);
    }
    return texto;
}

} // namespace

void AplicarMascara(QLineEdit& edit, MascaraEdit mascara) {
    const QString novo = QString::fromStdString(mascarar(edit.text().toStdString(), mascara));
    if (novo == edit.text()) return;
    // setText resets the modified flag to false, so the flag is read before and set again after.
    const bool modificado = edit.isModified();
    edit.setText(novo);
    edit.setModified(modificado);  // a user's edit stays a user's edit
    int cursor = static_cast<int>(novo.size());
    if (mascara == MascaraEdit::TELEFONE) {
        if (novo.size() <= 6) cursor = std::max(0, cursor - 1);
    } else {
        while (cursor > 0 && !novo.at(cursor - 1).isLetterOrNumber()) --cursor;
    }
    edit.setCursorPosition(cursor);
}

void LigarMascara(QLineEdit& edit, MascaraEdit mascara) {
    QLineEdit* e = &edit;
    // The edit is also the context object, so the connection ends when the edit is destroyed.
    QObject::connect(e, &QLineEdit::textChanged, e, [e, mascara] { AplicarMascara(*e, mascara); });
}

} // namespace varmet::ui
