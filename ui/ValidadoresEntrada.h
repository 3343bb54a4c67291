#pragma once

// Input rules of single-line edits whose values have a fixed alphabet: what does not belong is
// dropped as it is typed or pasted, letters become capitals, and a text that would be longer
// than allowed is refused, so the box never holds what its field or the document layout
// cannot take.

class QLineEdit;

namespace varmet::ui {

// Digits only (postal codes, RNTRC, NCM): other characters are dropped.
void EntradaSomenteDigitos(QLineEdit& edit);
// Capitals and digits only (plates, unit identifiers, container codes).
void EntradaAlfanumerica(QLineEdit& edit);
// An access key: at most 44 characters, digits everywhere and capitals also in positions 7 to
// 20 (an alphanumeric CNPJ); blanks and punctuation of a key pasted in groups are dropped. The
// box is at least wide enough for the 44 digits.
void EntradaChaveAcesso(QLineEdit& edit);

} // namespace varmet::ui
