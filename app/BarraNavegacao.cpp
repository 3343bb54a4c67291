/*
 * Draws and drives a hand-painted stacked-page navigation bar. Pages live in paginas_, each with a
 * caption and a list of buttons. The geometry functions turn the active index ativa_ into header
 * and button rectangles, and alvoEm maps a point back to a header or button; the mouse,
 * context-menu and paint handlers all share that mapping. Press, release and hover are kept as
 * Alvo values (pressionado_, sobre_), which the painting reads to show pressed and highlighted
 * states. Caption editing opens one QLineEdit over its target and routes the text through
 * aplicarEditor_ until fecharEditor tears the editor down.
 */
#include "app/BarraNavegacao.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace varmet::app {

namespace {

// Sizes in pixels: the margin round the button column and in the width estimate, the gap between
// consecutive buttons, and the side of the square icon drawn in a button.
constexpr int kMargem = 8;
constexpr int kEspaco = 4;
constexpr int kIcone = 32;

// Escape gives up the in-place edit.
class FiltroEscape final : public QObject {
public:
    // The filter is parented to the editor, so it is destroyed together with it; the callback
    // decides what giving up does.
    FiltroEscape(QObject* parent, std::function<void()> desistir)
        : QObject(parent), desistir_(std::move(desistir)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Only Escape key presses are consumed; every other event reaches the editor unchanged.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            desistir_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> desistir_;
};

// Two targets are equal only when all three fields match. Used to tell whether a release lands on
// the pressed target and whether the hovered target changed.
bool mesmo(const BarraNavegacao::Alvo& a, const BarraNavegacao::Alvo& b) {
    return a.tipo == b.tipo && a.pagina == b.pagina && a.botao == b.botao;
}

} // namespace

BarraNavegacao::BarraNavegacao(QWidget* parent) : QWidget(parent) {
    setObjectName("JvOutlookBar1");
    // Mouse tracking delivers move events without a button held, which the hover highlight needs.
    setMouseTracking(true);

    // Menus owned by the bar (Qt parent).
    popOL_ = new QMenu(this);
    popOL_->setObjectName("popOL");
    popOL_->addAction("Default popup menu");
    popOL_->addAction("Small Buttons");
    popPage_ = new QMenu(this);
    popPage_->setObjectName("popPage");
    // The menu actions act on alvoMenu_, which menuPara fills just before the menu pops up, so the
    // page or button under the click is the one edited.
    connect(popPage_->addAction("Edit Page Caption"), &QAction::triggered, this,
            [this] { editarTituloPagina(alvoMenu_.pagina); });
    popPage_->addAction("Small Buttons");
    popButton_ = new QMenu(this);
    popButton_->setObjectName("popButton");
    connect(popButton_->addAction("Edit Button Caption"), &QAction::triggered, this,
            [this] { editarTituloBotao(alvoMenu_.pagina, alvoMenu_.botao); });
}

QFont BarraNavegacao::fonteCabecalho() const {
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    return f;
}

QFont BarraNavegacao::fonteBotao() const {
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(10);
    return f;
}

QSize BarraNavegacao::minimumSizeHint() const {
    const QFontMetrics cabecalho(fonteCabecalho());
    const QFontMetrics botao(fonteBotao());
    int largura = 0;
    int maisBotoes = 0;
    for (const Pagina& p : paginas_) {
        // A header needs its caption plus a margin on each side. A button needs twice that, since
        // it sits inside the bar's margin. Separators are skipped here but still count in
        // maisBotoes below.
        largura = std::max(largura, cabecalho.horizontalAdvance(p.titulo) + 2 * kMargem);
        for (const Botao& b : p.botoes) {
            if (!b.separador) {
                largura = std::max(largura, botao.horizontalAdvance(b.titulo) + 4 * kMargem);
            }
        }
        maisBotoes = std::max(maisBotoes, static_cast<int>(p.botoes.size()));
    }
    // Example: two pages whose fullest holds five entries (a separator included) give 2*25 + 16 +
    // 5*(60+4) = 386 pixels.
    const int altura =
        paginas() * kAlturaCabecalho + 2 * kMargem + maisBotoes * (kAlturaBotao + kEspaco);
    return {largura, altura};
}

QSize BarraNavegacao::sizeHint() const {
    const QSize minimo = minimumSizeHint();
    // Only the width is raised to the design width of 204; the height stays the minimum.
    return {std::max(kLarguraPadrao, minimo.width()), minimo.height()};
}

int BarraNavegacao::adicionarPagina(const QString& titulo) {
    paginas_.append(Pagina{titulo, {}});
    // updateGeometry lets the enclosing layout pick up the new size hints; update repaints.
    updateGeometry();
    update();
    return paginas() - 1;
}

int BarraNavegacao::adicionarBotao(int pagina, const QString& titulo, QAction* acao,
                                   const QIcon& icone) {
    // pagina must be a valid index, because operator[] is not range-checked here.
    Pagina& p = paginas_[pagina];
    p.botoes.append(Botao{titulo, acao, icone, false});
    // Repaints whenever the action changes, so the button follows its enabled state without
    // polling.
    if (acao) connect(acao, &QAction::changed, this, qOverload<>(&QWidget::update));
    updateGeometry();
    update();
    return static_cast<int>(p.botoes.size()) - 1;
}

int BarraNavegacao::adicionarSeparador(int pagina) {
    Pagina& p = paginas_[pagina];
    // A separator has no action and carries the flag, so botaoHabilitado reports it disabled and
    // clicks on it are dropped.
    p.botoes.append(Botao{QString(20, QChar('-')), nullptr, {}, true});
    update();
    return static_cast<int>(p.botoes.size()) - 1;
}

void BarraNavegacao::setPaginaAtiva(int pagina) {
    // Out-of-range indices and the page already active are ignored, and no signals go out for
    // them.
    if (pagina < 0 || pagina >= paginas() || pagina == ativa_) return;
    // An open editor is committed first, since its position belongs to the old page's layout.
    fecharEditor(true);
    // Listeners of paginaMudando still see the old page active. paginaMudou follows once ativa_
    // and the drawing have changed.
    emit paginaMudando(ativa_, pagina);
    ativa_ = pagina;
    update();
    emit paginaMudou(pagina);
}

// QVector::value gives a default-constructed Pagina for an index out of range, so the caption is
// then empty. The getters below rely on the same rule: zero buttons, an empty caption, a null
// action.
QString BarraNavegacao::tituloPagina(int pagina) const { return paginas_.value(pagina).titulo; }

void BarraNavegacao::setTituloPagina(int pagina, const QString& titulo) {
    if (pagina < 0 || pagina >= paginas()) return;
    paginas_[pagina].titulo = titulo;
    updateGeometry();
    update();
}

int BarraNavegacao::botoes(int pagina) const {
    return static_cast<int>(paginas_.value(pagina).botoes.size());
}

QString BarraNavegacao::tituloBotao(int pagina, int botao) const {
    return paginas_.value(pagina).botoes.value(botao).titulo;
}

void BarraNavegacao::setTituloBotao(int pagina, int botao, const QString& titulo) {
    // Invalid indices are ignored without notice, as in setTituloPagina.
    if (pagina < 0 || pagina >= paginas() || botao < 0 || botao >= botoes(pagina)) return;
    paginas_[pagina].botoes[botao].titulo = titulo;
    updateGeometry();
    update();
}

bool BarraNavegacao::botaoHabilitado(int pagina, int botao) const {
    const Botao b = paginas_.value(pagina).botoes.value(botao);
    // Separators are never enabled. A button with no action is always enabled; one with an action
    // follows QAction::isEnabled.
    if (b.separador) return false;
    return !b.acao || b.acao->isEnabled();
}

QAction* BarraNavegacao::acaoBotao(int pagina, int botao) const {
    return paginas_.value(pagina).botoes.value(botao).acao;
}

QRect BarraNavegacao::retanguloCabecalho(int pagina) const {
    if (pagina < 0 || pagina >= paginas()) return {};
    // Pages up to and including the active one stack from the top, and the pages after it stack
    // from the bottom edge. Example: three pages, page 0 active, height 400: page 0 at y 0, page 1
    // at 400-2*25 = 350, page 2 at 375.
    const int y = pagina <= ativa_ ? pagina * kAlturaCabecalho
                                   : height() - (paginas() - pagina) * kAlturaCabecalho;
    return QRect(0, y, width(), kAlturaCabecalho);
}

QRect BarraNavegacao::retanguloBotao(int pagina, int botao) const {
    if (pagina != ativa_ || botao < 0 || botao >= botoes(pagina)) return {};
    // Buttons start one margin below the active header and are spaced 60+4 pixels apart. Example:
    // page 1 active, button 2: topo = 2*25+8 = 58, y = 58 + 2*64 = 186.
    const int topo = (ativa_ + 1) * kAlturaCabecalho + kMargem;
    return QRect(kMargem, topo + botao * (kAlturaBotao + kEspaco), width() - 2 * kMargem,
                 kAlturaBotao);
}

BarraNavegacao::Alvo BarraNavegacao::alvoEm(const QPoint& ponto) const {
    // Headers are tested before buttons, so where a button reaches under a lower header, the
    // header wins.
    for (int i = 0; i < paginas(); ++i) {
        if (retanguloCabecalho(i).contains(ponto)) return {Alvo::Cabecalho, i, -1};
    }
    for (int b = 0; b < botoes(ativa_); ++b) {
        if (retanguloBotao(ativa_, b).contains(ponto)) return {Alvo::Botao, ativa_, b};
    }
    return {};
}

QMenu* BarraNavegacao::menuPara(const QPoint& ponto) {
    // Stored so the triggered menu action knows which page or button the menu was opened on.
    alvoMenu_ = alvoEm(ponto);
    switch (alvoMenu_.tipo) {
    case Alvo::Cabecalho: return popPage_;
    case Alvo::Botao: return popButton_;
    case Alvo::Nada: break;
    }
    return popOL_;
}

void BarraNavegacao::contextMenuEvent(QContextMenuEvent* evento) {
    // popup does not block; the chosen action runs later through the connections made in the
    // constructor.
    menuPara(evento->pos())->popup(evento->globalPos());
}

// ---- in-place editing ----

void BarraNavegacao::editarTituloPagina(int pagina) {
    if (pagina < 0 || pagina >= paginas()) return;
    abrirEditor(retanguloCabecalho(pagina), tituloPagina(pagina),
                [this, pagina](const QString& t) { setTituloPagina(pagina, t); });
}

void BarraNavegacao::editarTituloBotao(int pagina, int botao) {
    // Only buttons of the active page have a rectangle, so a request for a button on another page
    // does nothing.
    if (retanguloBotao(pagina, botao).isEmpty()) return;
    const QRect r = retanguloBotao(pagina, botao);
    // The editor is a 24-pixel strip at the bottom of the button, over the caption that sits below
    // the icon.
    abrirEditor(QRect(r.left(), r.bottom() - 24, r.width(), 24), tituloBotao(pagina, botao),
                [this, pagina, botao](const QString& t) { setTituloBotao(pagina, botao, t); });
}

void BarraNavegacao::abrirEditor(const QRect& area, const QString& texto,
                                 std::function<void(QString)> aplicar) {
    // Only one editor exists at a time: any open one is committed before the new one replaces it.
    fecharEditor(true);
    editor_ = new QLineEdit(texto, this);  // owned by the bar; freed when the edit ends
    editor_->setObjectName("editorTitulo");
    editor_->setGeometry(area);
    editor_->selectAll();
    // Escape discards the text; editingFinished, on Enter or loss of focus, commits it.
    editor_->installEventFilter(new FiltroEscape(editor_, [this] { fecharEditor(false); }));
    aplicarEditor_ = std::move(aplicar);
    connect(editor_, &QLineEdit::editingFinished, this, [this] { fecharEditor(true); });
    editor_->show();
    editor_->setFocus();
}

void BarraNavegacao::fecharEditor(bool aplicar) {
    if (!editor_) return;
    QLineEdit* e = editor_;
    // editor_ and aplicarEditor_ are cleared before anything else. Hiding the editor takes its
    // focus and emits editingFinished, which calls back in here, and Escape's close does the same.
    // The re-entered call finds editor_ null and returns, so the text is applied at most once.
    editor_ = nullptr;
    auto aplicarEditor = std::move(aplicarEditor_);
    aplicarEditor_ = nullptr;
    if (aplicar && aplicarEditor) aplicarEditor(e->text());
    e->hide();
    // deleteLater, not delete, because this can run inside the editor's own signal or event
    // filter.
    e->deleteLater();
}

// ---- mouse ----

void BarraNavegacao::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return;
    pressionado_ = alvoEm(evento->position().toPoint());
    // A press on a disabled button is dropped, so it neither shows pressed nor can turn into a
    // click.
    if (pressionado_.tipo == Alvo::Botao && !botaoHabilitado(pressionado_.pagina, pressionado_.botao)) {
        pressionado_ = {};
    }
    update();
}

void BarraNavegacao::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return;
    const Alvo solto = alvoEm(evento->position().toPoint());
    const Alvo pressionado = pressionado_;
    // The pressed state is cleared and repainted before acting. The page change or the action may
    // run for long (a dialog), and the target should not stay drawn pressed meanwhile.
    pressionado_ = {};
    update();
    // A click needs the release on the same header or button as the press; dragging off cancels
    // it.
    if (!mesmo(solto, pressionado)) return;
    // A header click switches page; nothing happens if that page is already active. For a button,
    // the enabled state is checked again, since the action may have been disabled while it was
    // held. botaoClicado goes out before the action runs.
    if (pressionado.tipo == Alvo::Cabecalho) {
        setPaginaAtiva(pressionado.pagina);
    } else if (pressionado.tipo == Alvo::Botao &&
               botaoHabilitado(pressionado.pagina, pressionado.botao)) {
        emit botaoClicado(pressionado.botao);
        if (QAction* a = acaoBotao(pressionado.pagina, pressionado.botao)) a->trigger();
    }
}

void BarraNavegacao::mouseMoveEvent(QMouseEvent* evento) {
    const Alvo a = alvoEm(evento->position().toPoint());
    // Repaints only when the hovered target changes, not on every move.
    if (!mesmo(a, sobre_)) {
        sobre_ = a;
        update();
    }
}

void BarraNavegacao::leaveEvent(QEvent*) {
    // Clears the hover highlight once the pointer leaves the bar.
    sobre_ = {};
    update();
}

// ---- drawing ----

void BarraNavegacao::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Background.
    QLinearGradient fundo(0, 0, 0, height());
    fundo.setColorAt(0, esquema_.fundoDe);
    fundo.setColorAt(1, esquema_.fundoPara);
    p.fillRect(rect(), fundo);
    // Area of the active page.
    const int topo = (ativa_ + 1) * kAlturaCabecalho;
    const int base = height() - (paginas() - ativa_ - 1) * kAlturaCabecalho;
    if (paginas() > 0 && base > topo) {
        QLinearGradient area(0, topo, 0, base);
        area.setColorAt(0, esquema_.botaoDe);
        area.setColorAt(1, esquema_.botaoPara);
        p.fillRect(QRect(0, topo, width(), base - topo), area);
    }
    for (int i = 0; i < paginas(); ++i) desenharCabecalho(p, i);
    if (paginas() > 0) {
        p.save();
        // Buttons are clipped to the active area, so they never draw over the headers stacked
        // below it.
        p.setClipRect(QRect(0, topo, width(), std::max(0, base - topo)));
        for (int b = 0; b < botoes(ativa_); ++b) desenharBotao(p, ativa_, b);
        p.restore();
    }
}

void BarraNavegacao::desenharCabecalho(QPainter& p, int pagina) const {
    const QRect r = retanguloCabecalho(pagina);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, esquema_.cabecalhoDe);
    g.setColorAt(1, esquema_.cabecalhoPara);
    p.fillRect(r, g);
    p.setPen(QColor(Qt::white));
    // A white line along the bottom edge separates adjacent headers.
    p.drawLine(r.bottomLeft(), r.bottomRight());
    const bool apertado = pressionado_.tipo == Alvo::Cabecalho && pressionado_.pagina == pagina;
    // A pressed header shifts its text one pixel right and down.
    const QRect texto = apertado ? r.translated(1, 1) : r;
    p.setFont(fonteCabecalho());
    p.setPen(Qt::white);
    p.drawText(texto, Qt::AlignCenter | Qt::TextSingleLine, tituloPagina(pagina));
}

void BarraNavegacao::desenharBotao(QPainter& p, int pagina, int botao) const {
    const QRect r = retanguloBotao(pagina, botao);
    const Botao& b = paginas_[pagina].botoes[botao];
    const bool habilitado = botaoHabilitado(pagina, botao);
    const bool apertado = pressionado_.tipo == Alvo::Botao && pressionado_.pagina == pagina &&
                          pressionado_.botao == botao;
    // Hover is shown only on enabled buttons.
    const bool sobre = sobre_.tipo == Alvo::Botao && sobre_.pagina == pagina &&
                       sobre_.botao == botao && habilitado;
    // The picture above the caption.
    const QRect areaTexto = b.separador ? r : QRect(r.left(), r.top() + kIcone + 6, r.width(),
                                                    r.height() - kIcone - 6);
    if (!b.icone.isNull()) {
        // The icon is centred horizontally, 4 pixels below the top, and drawn in the disabled mode
        // when the button is disabled.
        const QRect icone(r.center().x() - kIcone / 2, r.top() + 4, kIcone, kIcone);
        b.icone.paint(&p, icone, Qt::AlignCenter, habilitado ? QIcon::Normal : QIcon::Disabled);
    }
    p.setFont(fonteBotao());
    p.setPen(habilitado ? QColor(Qt::white) : QColor(150, 190, 206));
    p.drawText(areaTexto, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, b.titulo);
    // Pressed: two navy outlines. Hovered: a black outer and a white inner outline. The adjusted
    // rectangles keep each outline inside r.
    if (apertado || sobre) {
        const QColor marinho(0, 0, 128);
        p.setBrush(Qt::NoBrush);
        p.setPen(apertado ? marinho : QColor(Qt::black));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(apertado ? marinho : QColor(Qt::white));
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
}

} // namespace varmet::app
