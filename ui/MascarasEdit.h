#pragma once

// Typing masks of the edits: the edit's text is replaced by its masked form on every change
// (Mascaras.h), and the caret goes after the last character the operator typed: at the end, or
// just before a separator the mask appended at the very end. The phone edit puts it at the end
// once the text is longer than 6 characters and one position before the end otherwise.

class QLineEdit;

namespace varmet::ui {

enum class MascaraEdit {
    CNPJ,      // MascaraCNPJDigitacao
    CPF,       // MascaraCPFDigitacao
    CPFCNPJ,   // CNPJ when more than 11 characters or any letter, CPF otherwise
    CEP,       // MascaraCEPDigitacao
    TELEFONE,  // FormatarTelefone
};

// Reformats the edit's text once.
void AplicarMascara(QLineEdit& edit, MascaraEdit mascara);
// Reformats the edit's text on every change from now on.
void LigarMascara(QLineEdit& edit, MascaraEdit mascara);

} // namespace varmet::ui
