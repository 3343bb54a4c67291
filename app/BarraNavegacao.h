#pragma once

// The outlook-style navigation bar of the main window: pages with a header each, the active
// page's large buttons below its header, the other headers stacked above and below. Buttons are
// bound to actions (they run the action and follow its enabled state). Drawn by hand in the
// program's colours; captions of pages and buttons can be edited in place from the context menu.

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;

namespace varmet::app {

// Colours of the bar: buttons and headers as gradients (from, to); everything else white.
struct EsquemaCores {
    QColor botaoDe{0, 104, 144};
    QColor botaoPara{0, 104, 144};
    QColor cabecalhoDe{0, 68, 94};
    QColor cabecalhoPara{0, 68, 94};
    QColor fundoDe{Qt::white};
    QColor fundoPara{Qt::white};
};

class BarraNavegacao final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlturaCabecalho = 25;
    static constexpr int kAlturaBotao = 60;

    static constexpr int kLarguraPadrao = 204;

    explicit BarraNavegacao(QWidget* parent = nullptr);

    // Wide enough for every page's and every button's caption, high enough for the headers and
    // the buttons of the fullest page; the design width when that is wider.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    int adicionarPagina(const QString& titulo);
    // A large button bound to the action (nullptr: a button of its own, enabled).
    int adicionarBotao(int pagina, const QString& titulo, QAction* acao, const QIcon& icone = {});
    // A disabled button whose caption is a row of dashes.
    int adicionarSeparador(int pagina);

    int paginas() const { return static_cast<int>(paginas_.size()); }
    int paginaAtiva() const { return ativa_; }
    // Changes the active page (announcing it as a click on its header does).
    void setPaginaAtiva(int pagina);
    QString tituloPagina(int pagina) const;
    void setTituloPagina(int pagina, const QString& titulo);
    int botoes(int pagina) const;
    QString tituloBotao(int pagina, int botao) const;
    void setTituloBotao(int pagina, int botao, const QString& titulo);
    bool botaoHabilitado(int pagina, int botao) const;
    QAction* acaoBotao(int pagina, int botao) const;

    const EsquemaCores& esquema() const { return esquema_; }

    // Geometry (buttons only of the active page; an empty rectangle otherwise).
    QRect retanguloCabecalho(int pagina) const;
    QRect retanguloBotao(int pagina, int botao) const;

    // What lies under a point of the bar.
    struct Alvo {
        enum Tipo { Nada, Cabecalho, Botao } tipo = Nada;
        int pagina = -1;
        int botao = -1;
    };
    Alvo alvoEm(const QPoint& ponto) const;

    // The context menus: popOL (anywhere else), popPage (a header), popButton (a button).
    QMenu* popOL() const { return popOL_; }
    QMenu* popPage() const { return popPage_; }
    QMenu* popButton() const { return popButton_; }
    // The menu for a point (and remembers the page or button it was opened on).
    QMenu* menuPara(const QPoint& ponto);

    // In-place editing of a caption; the editor (while open) commits on Enter or when it loses
    // the focus and gives up on Escape.
    void editarTituloPagina(int pagina);
    void editarTituloBotao(int pagina, int botao);
    QLineEdit* editor() const { return editor_; }

Q_SIGNALS:
    // A button of the active page was clicked (its action runs after this).
    void botaoClicado(int indice);
    // The active page is about to change, and has changed.
    void paginaMudando(int de, int para);
    void paginaMudou(int indice);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    struct Botao {
        QString titulo;
        QPointer<QAction> acao;
        QIcon icone;
        bool separador = false;
    };
    struct Pagina {
        QString titulo;
        QVector<Botao> botoes;
    };

    QFont fonteCabecalho() const;
    QFont fonteBotao() const;
    void desenharCabecalho(QPainter& p, int pagina) const;
    void desenharBotao(QPainter& p, int pagina, int botao) const;
    void abrirEditor(const QRect& area, const QString& texto, std::function<void(QString)> aplicar);
    void fecharEditor(bool aplicar);

    QVector<Pagina> paginas_;
    int ativa_ = 0;
    EsquemaCores esquema_;
    Alvo pressionado_;
    Alvo sobre_;
    Alvo alvoMenu_;
    QMenu* popOL_;
    QMenu* popPage_;
    QMenu* popButton_;
    QLineEdit* editor_ = nullptr;
    std::function<void(QString)> aplicarEditor_;
};

} // namespace varmet::app
