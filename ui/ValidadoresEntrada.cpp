#include "ui/ValidadoresEntrada.h"

#include "ui/LarguraCampo.h"

#include <QLineEdit>
#include <QValidator>

#include <functional>

namespace varmet::ui {

namespace {

// Keeps the characters `aceita` takes (upper-cased), refusing a result longer than `maximo`
// (0: the edit's own maximum applies).
class ValidadorAlfabeto final : public QValidator {
public:
    ValidadorAlfabeto(QObject* dono, std::function<bool(QChar, int)> aceita, int maximo = 0)
        : QValidator(dono), aceita_(std::move(aceita)), maximo_(maximo) {}

    State validate(QString& entrada, int& posicao) const override {
        QString limpa;
        int novaPosicao = 0;
        for (int i = 0; i < entrada.size(); ++i) {
            const QChar c = entrada.at(i).toUpper();
            if (aceita_(c, static_cast<int>(limpa.size()))) {
                limpa += c;
            } else if (!c.isSpace() && !QString("./-").contains(c)) {
                // A character of the alphabet in the wrong place (a letter outside a key's
                // CNPJ) refuses the change instead of shifting the rest.
                if (c.isLetterOrNumber()) return Invalid;
            }
            if (i < posicao) novaPosicao = static_cast<int>(limpa.size());
        }
        if (maximo_ > 0 && limpa.size() > maximo_) return Invalid;
        entrada = limpa;
        posicao = novaPosicao;
        return Acceptable;
    }

private:
    std::function<bool(QChar, int)> aceita_;
    int maximo_;
};

bool digito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool letra(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

} // namespace

void EntradaSomenteDigitos(QLineEdit& edit) {
    edit.setValidator(new ValidadorAlfabeto(&edit, [](QChar c, int) { return digito(c); }));
}

void EntradaAlfanumerica(QLineEdit& edit) {
    edit.setValidator(
        new ValidadorAlfabeto(&edit, [](QChar c, int) { return digito(c) || letra(c); }));
}

void EntradaChaveAcesso(QLineEdit& edit) {
    // Room for a key pasted in groups of four; the validator holds the 44 characters.
    edit.setMaxLength(60);
    LarguraMinimaParaTexto(edit, QString(44, QChar('0')));
    edit.setValidator(new ValidadorAlfabeto(
        &edit, [](QChar c, int i) { return digito(c) || (letra(c) && i >= 6 && i < 20); }, 44));
}

} // namespace varmet::ui
