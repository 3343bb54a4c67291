#pragma once

// Text boxes wide enough for what they are made to show: the box never gets narrower than the
// width its font needs for a sample value (the 44 digits of an access key, a date and time in
// its format), frame and margins included.

class QLineEdit;
class QString;

namespace varmet::ui {

void LarguraMinimaParaTexto(QLineEdit& edit, const QString& amostra);

} // namespace varmet::ui
