#include "ui/LarguraCampo.h"

#include <QLineEdit>
#include <QStyle>

namespace varmet::ui {

namespace {

// The inner margin a line edit keeps on each side of its text.
constexpr int kMargemTexto = 2;

} // namespace

void LarguraMinimaParaTexto(QLineEdit& edit, const QString& amostra) {
    const QMargins m = edit.textMargins();
    const int moldura =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
    // One pixel more on each side: the cursor after the last character.
    const int largura = edit.fontMetrics().horizontalAdvance(amostra) + 2 * kMargemTexto +
                        m.left() + m.right() + 2 * moldura + 2;
    edit.setMinimumWidth(largura);
}

} // namespace varmet::ui
