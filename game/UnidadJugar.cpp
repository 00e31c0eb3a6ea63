// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window: it owns one TPartida, forwards each mark of an option button to it and draws
// the display record it returns. The four text boxes can be read and copied, never changed.
#include "UnidadJugar.h"

#include "ui_UnidadJugar.h"
#include "widgets/Centre.h"
#include "widgets/Colours.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"
#include "widgets/ImagenPregunta.h"
#include "widgets/ScaledDesign.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int DesignedWidth = 538;
constexpr int DesignedHeight = 298;

const QString &claveVerRespuesta()
{
    static const QString key = QStringLiteral("Juego/VerRespuesta");
    return key;
}

const QString &clavePantallaPublico()
{
    static const QString key = QStringLiteral("Juego/PantallaPublico");
    return key;
}

// A screen as it is remembered: its place among the screens, its name and where it stands (two
// screens of one X server may share a name and a place).
QString claveDePantalla(const QScreen *screen)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QRect where = screen->geometry();
    return QStringLiteral("%1|%2|%3,%4")
        .arg(screens.indexOf(const_cast<QScreen *>(screen)))
        .arg(screen->name())
        .arg(where.x())
        .arg(where.y());
}

// The screen for the room: the one last chosen while it is there and is not the host's, or else
// the first that is not the host's; none when there is only one.
QScreen *pantallaPublico(const QScreen *anfitrion)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        return nullptr;
    const QString remembered = QSettings().value(clavePantallaPublico()).toString();
    for (QScreen *screen : screens) {
        if (screen != anfitrion && claveDePantalla(screen) == remembered)
            return screen;
    }
    for (QScreen *screen : screens) {
        if (screen != anfitrion)
            return screen;
    }
    return nullptr;
}

bool esEntrada(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

void setText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// The colours of the pale yellow boxes: the question, the options and the standings take the
// theme's tooltip pair, with the window's own ink made readable on it.
void colorearCaja(QWidget *caja, const QColor &text)
{
    widgets::useToolTipColours(caja, QPalette::Base, QPalette::Text, text);
}

// Keys that move through the standings without taking them away.
bool recorreTabla(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

// A name longer than the window can show is still readable as a tool tip.
void showWholeTextAsTip(QLabel *label)
{
    label->setToolTip(label->sizeHint().width() > label->width() ? label->text() : QString());
}

QString box(const QPlainTextEdit *caja) { return caja->toPlainText(); }

void setText(QPlainTextEdit *box, const QString &text)
{
    // Setting the same text again would lose the selection and the scroll position.
    if (box->toPlainText() == text)
        return;
    // The text is replaced within the box's one document rather than by a new one: the
    // document's frames and layout stay, and only the changed block is laid out again.
    QTextCursor cursor(box->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    // A new text is read from its start, with nothing selected.
    if (box->textCursor().position() != 0)
        box->setTextCursor(QTextCursor(box->document()));
    if (QScrollBar *bar = box->verticalScrollBar(); bar->value() != 0)
        bar->setValue(0);
}

void colocar(QWidget *widget, const QRect &place)
{
    if (widget->geometry() != place)
        widget->setGeometry(place);
}

// How a plain text box of the given viewport width lays out its text: the height of one line and
// the lines the whole text takes.
struct Renglones {
    qreal alto = 1;
    int lineas = 1;
};

Renglones renglones(const QPlainTextEdit *box, int anchoVista)
{
    const qreal margin = box->document()->documentMargin();
    const qreal width = std::max<qreal>(1, anchoVista - 2 * margin);
    QTextOption option;
    option.setWrapMode(box->wordWrapMode());
    Renglones result;
    int lineas = 0;
    const QStringList paragraphs = box->toPlainText().split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, box->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            result.alto = std::max(result.alto, line.height());
            ++lineas;
        }
        layout.endLayout();
    }
    result.lineas = std::max(1, lineas);
    return result;
}

} // namespace

TFormJugar::TFormJugar(store::ConexionBD &connection, QString grupo, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TFormJugar>())
    , m_connection(connection)
    , m_grupo(std::move(grupo))
    , m_diseno(std::make_unique<widgets::ScaledDesign>(QSize(DesignedWidth, DesignedHeight)))
{
    preparar();
    QAction *separador = new QAction(this);
    separador->setSeparator(true);
    addAction(separador);
    addAction(m_ui->ActVerRespuesta);
    addAction(m_ui->ActPublico);
    m_ui->ActVerRespuesta->setChecked(QSettings().value(claveVerRespuesta(), false).toBool());
    connectSignals();
}

TFormJugar::TFormJugar(TFormJugar &anfitrion)
    : QWidget(nullptr, Qt::Window)
    , m_ui(std::make_unique<Ui::TFormJugar>())
    , m_esPublico(true)
    , m_anfitrion(&anfitrion)
    , m_connection(anfitrion.m_connection)
    , m_grupo(anfitrion.m_grupo)
    , m_diseno(std::make_unique<widgets::ScaledDesign>(QSize(DesignedWidth, DesignedHeight)))
{
    preparar();
    setObjectName(QStringLiteral("FormPublico"));
    setWindowTitle(QStringLiteral("Pantalla para el público"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Nothing here answers a key, a click or a menu: the host plays from the game's own window.
    for (QAction *action : actions())
        removeAction(action);
    setContextMenuPolicy(Qt::NoContextMenu);
    installEventFilter(this);
    for (QWidget *widget : findChildren<QWidget *>()) {
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setContextMenuPolicy(Qt::NoContextMenu);
        widget->installEventFilter(this);
    }
    // Left open after its game's window has closed, it goes when the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
}

void TFormJugar::preparar()
{
    m_ui->setupUi(this);
    m_lienzo = new QLabel(this);
    m_lienzo->setObjectName(QStringLiteral("ImagenPregunta"));
    m_lienzo->setAccessibleName(QStringLiteral("Imagen de la pregunta"));
    m_lienzo->setAlignment(Qt::AlignCenter);
    m_lienzo->setFocusPolicy(Qt::NoFocus);
    m_lienzo->hide();
    // The standings, when shown, cover it as they cover the boxes.
    m_lienzo->stackUnder(m_ui->Clasificacion);
    setAttribute(Qt::WA_DeleteOnClose);
    applyLook();

    m_opciones = new QButtonGroup(this);
    m_opciones->addButton(m_ui->OA, static_cast<int>(Opcion::A));
    m_opciones->addButton(m_ui->OB, static_cast<int>(Opcion::B));
    m_opciones->addButton(m_ui->OC, static_cast<int>(Opcion::C));

    // The captions must show whole with whatever font stands in for the designed one.
    for (QLabel *label : { m_ui->LabelJugador, m_ui->LabelPuntuacion, m_ui->LabelAcertadas }) {
        label->ensurePolished();
        const int needed = label->sizeHint().width();
        if (needed > label->width()) {
            const int right = label->geometry().right();
            label->setGeometry(
                std::max(0, right + 1 - needed), label->y(), needed, label->height());
        }
    }

    using widgets::ScaledDesign;
    // Controls that only grow with the scale.
    for (QWidget *fixed :
        { static_cast<QWidget *>(m_ui->LabelJugador), static_cast<QWidget *>(m_ui->LabelPuntuacion),
            static_cast<QWidget *>(m_ui->LPuntuacion), static_cast<QWidget *>(m_ui->LabelAcertadas),
            static_cast<QWidget *>(m_ui->LAcertadas) })
        m_diseno->anchor(fixed, ScaledDesign::Fixed);
    m_diseno->anchor(m_ui->Panel1, ScaledDesign::GrowsRight);
    m_diseno->anchor(m_ui->LJugador, ScaledDesign::GrowsRight);
    m_diseno->anchor(m_ui->LVeredicto, ScaledDesign::MovesRight);
    m_diseno->anchor(m_ui->Panel2, ScaledDesign::GrowsRight);
    m_diseno->anchor(m_ui->LMensaje, ScaledDesign::GrowsRight);
    m_diseno->anchor(m_ui->LTiempo, ScaledDesign::MovesRight);
    m_diseno->anchor(m_ui->Panel3, ScaledDesign::GrowsRight | ScaledDesign::GrowsDown);
    for (QWidget *panel : { m_ui->Panel4, m_ui->Panel5, m_ui->Panel6 })
        m_diseno->anchor(panel, ScaledDesign::GrowsRight | ScaledDesign::MovesDown);
    for (QWidget *option : { m_ui->OA, m_ui->OB, m_ui->OC })
        m_diseno->anchor(option, ScaledDesign::MovesDown);
    m_diseno->anchor(m_ui->Clasificacion, ScaledDesign::GrowsRight | ScaledDesign::GrowsDown);
    m_diseno->scaleMarks(this, { m_ui->OA, m_ui->OB, m_ui->OC });

    for (QPlainTextEdit *caja : { m_ui->TxtPregunta, m_ui->MA, m_ui->MB, m_ui->MC })
        caja->setContextMenuPolicy(Qt::CustomContextMenu);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    m_lugarVeredicto = m_ui->LVeredicto->geometry();
    m_cronometro = new QTimer(this);
    m_cronometro->setObjectName(QStringLiteral("Cronometro"));
    m_cronometro->setInterval(200);
    actualizarOrdenes();
}

TFormJugar::~TFormJugar() = default;

double TFormJugar::escala() const { return m_diseno->scale(); }

// Fonts and colours are set once here rather than by a style sheet, which would be matched
// again on every repaint of an answer.
void TFormJugar::applyLook()
{
    const auto font = &widgets::designedFont;
    const QString arial = QStringLiteral("Arial");
    // The texts' own colours, made readable on whatever the theme puts behind them.
    for (QLabel *label : { m_ui->LabelJugador, m_ui->LJugador, m_ui->LabelPuntuacion,
             m_ui->LPuntuacion, m_ui->LabelAcertadas, m_ui->LAcertadas }) {
        label->setFont(font(arial, 19, false));
        widgets::useReadableText(label, QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    }
    m_ui->LVeredicto->setFont(font(arial, 19, true));
    m_ui->LMensaje->setFont(font(arial, 19, false));
    m_ui->LTiempo->setFont(font(arial, 19, true));
    widgets::useReadableText(m_ui->LTiempo, QPalette::WindowText, QColor(0x00, 0x00, 0xa0));
    widgets::useReadableText(m_ui->LMensaje, QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    const auto box = [&](QPlainTextEdit *edit, int pixels, const QColor &text) {
        edit->setFont(font(arial, pixels, true));
        edit->setFrameShape(QFrame::NoFrame);
        colorearCaja(edit, text);
    };
    box(m_ui->TxtPregunta, 16, QColor(0x00, 0x00, 0xff));
    for (QPlainTextEdit *edit : { m_ui->MA, m_ui->MB, m_ui->MC })
        box(edit, 15, QColor(0x00, 0x00, 0x80));
    for (QRadioButton *option : { m_ui->OA, m_ui->OB, m_ui->OC })
        option->setFont(font(QStringLiteral("MS Sans Serif"), 19, true));
    rotulosOpacos();

    QTableWidget *tabla = m_ui->Clasificacion;
    tabla->setFont(font(arial, 19, true));
    tabla->horizontalHeader()->setFont(font(arial, 16, true));
    colorearCaja(tabla, QColor(0x00, 0x00, 0x80));
    tabla->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tabla->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tabla->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    for (QWidget *widget : findChildren<QWidget *>()) {
        if (widget->testAttribute(Qt::WA_SetFont))
            m_diseno->keepFont(widget);
    }
    m_diseno->keepFont(tabla->horizontalHeader());
}

// The labels on the panels paint the window's own plain colour behind their text: a changed text
// then repaints the label alone, not the panel and the window under it. A patterned background
// is left to the window, which paints it in one piece.
void TFormJugar::rotulosOpacos()
{
    const bool liso = palette().brush(QPalette::Window).style() == Qt::SolidPattern;
    for (QLabel *label : { m_ui->LabelJugador, m_ui->LJugador, m_ui->LabelPuntuacion,
             m_ui->LPuntuacion, m_ui->LabelAcertadas, m_ui->LAcertadas, m_ui->LVeredicto,
             m_ui->LMensaje, m_ui->LTiempo })
        label->setAutoFillBackground(liso);
}

void TFormJugar::connectSignals()
{
    // clicked comes only from the player (mouse, Space, Alt+letter); clearing a mark sends none.
    connect(m_opciones, &QButtonGroup::idClicked, this,
        [this](int id) { OCClick(static_cast<Opcion>(id)); });
    connect(m_ui->ActReintentar, &QAction::triggered, this, [this] { ActReintentarExecute(); });
    connect(m_ui->ActPasar, &QAction::triggered, this, [this] { ActPasarExecute(); });
    connect(m_ui->ActDeshacer, &QAction::triggered, this, [this] { ActDeshacerExecute(); });
    connect(
        m_ui->ActClasificacion, &QAction::triggered, this, [this] { ActClasificacionExecute(); });
    connect(m_ui->ActPantallaCompleta, &QAction::triggered, this,
        [this] { ActPantallaCompletaExecute(); });
    connect(m_ui->ActPublico, &QAction::triggered, this, [this] { ActPublicoExecute(); });
    connect(m_cronometro, &QTimer::timeout, this, [this] { CronometroTimer(); });
    connect(m_ui->ActPausa, &QAction::triggered, this, [this] { ActPausaExecute(); });
    connect(m_ui->ActMasTiempo, &QAction::triggered, this, [this] { sumarTiempo(Reloj::Paso); });
    connect(m_ui->ActMenosTiempo, &QAction::triggered, this, [this] { sumarTiempo(-Reloj::Paso); });
    connect(m_ui->ActVerRespuesta, &QAction::triggered, this, [this] { ActVerRespuestaExecute(); });
    for (QPlainTextEdit *caja : { m_ui->TxtPregunta, m_ui->MA, m_ui->MB, m_ui->MC })
        connect(caja, &QWidget::customContextMenuRequested, this,
            [this, caja](const QPoint &where) { menuDeCaja(caja, where); });
}

void TFormJugar::barajar(bool activo, std::optional<quint64> semilla)
{
    m_barajar = activo;
    m_semilla = semilla;
}

void TFormJugar::tiempo(int segundos, Reloj::Fuente ahora)
{
    m_reloj.reset();
    if (segundos > 0) {
        m_reloj = std::make_unique<Reloj>(std::move(ahora));
        m_reloj->fijar(segundos);
    }
    actualizarOrdenes();
}

const Reloj *TFormJugar::reloj() const
{
    if (m_esPublico)
        return m_anfitrion ? m_anfitrion->m_reloj.get() : nullptr;
    return m_reloj.get();
}

bool TFormJugar::event(QEvent *event)
{
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
        m_bloqueada = event->type() == QEvent::WindowBlocked;
        retenerReloj();
    }
    return QWidget::event(event);
}

void TFormJugar::retenerReloj()
{
    if (!m_reloj)
        return;
    m_reloj->retener(
        m_bloqueada || !m_ui->Clasificacion->isHidden() || !m_partida || !m_partida->puedePasar());
    mostrarTiempo();
}

void TFormJugar::nuevoTurno(const VistaPartida &antes)
{
    if (m_reloj && m_partida && m_partida->vista() != antes)
        m_reloj->reiniciar();
    retenerReloj();
}

void TFormJugar::CronometroTimer()
{
    if (!m_reloj || !m_partida)
        return;
    if (!m_reloj->agotado()) {
        mostrarTiempo();
        return;
    }
    // The time is whole again before the answer is judged: a box that the judging shows does
    // not find the clock run out once more.
    m_reloj->reiniciar();
    widgets::guarded([&] { m_partida->agotarTiempo(); });
    retenerReloj();
    draw();
}

void TFormJugar::mostrarTiempo()
{
    const Reloj *clock = reloj();
    const bool shown = clock && clock->activo();
    QLabel *label = m_ui->LTiempo;
    if (shown) {
        const QString text = clock->enPausa()
            ? QStringLiteral("En pausa: %1 s").arg(clock->segundos())
            : QStringLiteral("Quedan %1 s").arg(clock->segundos());
        setText(label, text);
    }
    if (label->isHidden() == shown) {
        label->setVisible(shown);
        repartir();
    }
    if (m_publico)
        m_publico->mostrarTiempo();
}

void TFormJugar::ActPausaExecute()
{
    if (!m_reloj)
        return;
    m_reloj->pausar(!m_reloj->enPausa());
    mostrarTiempo();
}

void TFormJugar::sumarTiempo(int segundos)
{
    if (!m_reloj)
        return;
    m_reloj->sumar(segundos);
    mostrarTiempo();
}

void TFormJugar::soloPreguntas(const QList<qint64> &claves)
{
    m_claves = claves;
    m_falladas.reset();
}

void TFormJugar::soloFalladas(const store::Periodo &periodo)
{
    m_falladas = periodo;
    m_claves.reset();
}

void TFormJugar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    if (!isFullScreen())
        widgets::centreOnScreen(*this);
    if (m_esPublico)
        draw();
    else
        FormShow();
}

void TFormJugar::closeEvent(QCloseEvent *event)
{
    if (m_esPublico) {
        // Where the host last put it is where it opens next time.
        if (const QScreen *where = screen())
            QSettings().setValue(clavePantallaPublico(), claveDePantalla(where));
    } else {
        FormClose();
    }
    event->accept();
}

const TPartida *TFormJugar::juego() const
{
    if (m_esPublico)
        return m_anfitrion ? m_anfitrion->m_partida.get() : nullptr;
    return m_partida.get();
}

void TFormJugar::ActPublicoExecute()
{
    if (m_publico) {
        m_publico->close();
        return;
    }
    auto *publico = new TFormJugar(*this);
    m_publico = publico;
    connect(publico, &QObject::destroyed, this, [this] {
        m_publico = nullptr; // a widget says it goes before its pointers know
        m_ui->ActPublico->setChecked(false);
        mostrarRespuesta();
    });
    if (QScreen *where = pantallaPublico(screen())) {
        publico->setScreen(where);
        publico->setGeometry(where->geometry());
        publico->showFullScreen();
        QSettings().setValue(clavePantallaPublico(), claveDePantalla(where));
    } else {
        // One screen: a window the host can take to a projector.
        publico->show();
    }
    // The host keeps the keyboard: the room's window takes none.
    activateWindow();
    m_ui->ActPublico->setChecked(true);
    if (m_ui->Clasificacion->isVisible())
        publico->mostrarClasificacion();
    mostrarRespuesta();
}

void TFormJugar::ActVerRespuestaExecute()
{
    QSettings().setValue(claveVerRespuesta(), m_ui->ActVerRespuesta->isChecked());
    mostrarRespuesta();
}

void TFormJugar::mostrarRespuesta()
{
    if (m_esPublico)
        return;
    QString title = QStringLiteral("Juego...");
    if (m_publico && m_ui->ActVerRespuesta->isChecked() && m_partida) {
        const QString valida = m_partida->respuestaValida();
        const VistaPartida &vista = m_partida->vista();
        QStringList letras;
        const std::pair<QString, const QString *> opciones[] = { { QStringLiteral("A"), &vista.MA },
            { QStringLiteral("B"), &vista.MB }, { QStringLiteral("C"), &vista.MC } };
        for (const auto &[letra, texto] : opciones) {
            if (m_partida->quedanPreguntas() && *texto == valida)
                letras << letra;
        }
        if (!letras.isEmpty())
            title += QStringLiteral(" (correcta: %1)").arg(letras.join(QStringLiteral(", ")));
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TFormJugar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    disponer();
}

void TFormJugar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_ui->ActPantallaCompleta->setChecked(isFullScreen());
    else if (event->type() == QEvent::PaletteChange)
        rotulosOpacos();
}

// The designed layout drawn larger as the window grows in both directions; room left over in
// one direction goes to the panels that stretch, as at the designed scale.
void TFormJugar::disponer()
{
    m_diseno->place(size(), m_anchoNatural);
    repartir();
    m_lugarVeredicto = m_diseno->placed(m_ui->LVeredicto);
    colocarVeredicto();
}

// A message too long for its line wraps, and its panel takes the room from the boxes below.
// Larger than designed, the boxes share their room by what their texts need: each box shows
// whole lines, a box whose text is longer than its room ends where a line ends, and a box whose
// text fits keeps at least its place in the design. What is left over goes to the question.
void TFormJugar::repartir()
{
    QLabel *mensaje = m_ui->LMensaje;
    QRect lugarMensaje = m_diseno->placed(mensaje);
    // The time left stands at the message's right end while a clock is set.
    if (!m_ui->LTiempo->isHidden()) {
        const int gap = static_cast<int>(std::lround(8 * m_diseno->scale()));
        lugarMensaje.setRight(m_diseno->placed(m_ui->LTiempo).left() - gap);
    }
    if (mensaje->wordWrap())
        mensaje->setWordWrap(false);
    int extra = 0;
    if (mensaje->sizeHint().width() > lugarMensaje.width()) {
        mensaje->setWordWrap(true);
        extra = std::max(0, mensaje->heightForWidth(lugarMensaje.width()) - lugarMensaje.height());
    }
    colocar(mensaje, lugarMensaje.adjusted(0, 0, 0, extra));
    colocar(m_ui->Panel2, m_diseno->placed(m_ui->Panel2).adjusted(0, 0, 0, extra));

    QWidget *const panels[] = { m_ui->Panel3, m_ui->Panel4, m_ui->Panel5, m_ui->Panel6 };
    QPlainTextEdit *const cajas[] = { m_ui->TxtPregunta, m_ui->MA, m_ui->MB, m_ui->MC };
    QWidget *const marcas[] = { nullptr, m_ui->OA, m_ui->OB, m_ui->OC };
    QRect lugares[4];
    for (int i = 0; i < 4; ++i)
        lugares[i] = m_diseno->placed(panels[i]);
    const QRect tabla = m_diseno->placed(m_ui->Clasificacion);
    colocar(m_ui->Clasificacion, tabla.adjusted(0, extra, 0, 0));

    // The picture takes the right of the boxes, from the question's top to the last option's
    // bottom; the boxes share what is left as they share the window.
    const QRect imagen = lugarImagen(
        lugares[0].left(), lugares[0].right(), lugares[0].top() + extra, lugares[3].bottom());
    if (!imagen.isEmpty()) {
        const int gap = static_cast<int>(std::lround(6 * m_diseno->scale()));
        for (QRect &lugar : lugares)
            lugar.setRight(imagen.left() - gap - 1);
    }
    dibujarImagen(imagen);
    const bool crecida = m_diseno->scale() > 1.0 || height() > DesignedHeight;
    if (extra == 0 && !crecida && imagen.isEmpty()) {
        for (int i = 0; i < 4; ++i) {
            colocar(panels[i], lugares[i]);
            if (marcas[i])
                colocar(marcas[i], m_diseno->placed(marcas[i]));
        }
        return;
    }

    const int top = lugares[0].top() + extra;
    const int bottom = lugares[3].bottom();
    int gaps[3];
    for (int i = 0; i < 3; ++i)
        gaps[i] = std::max(0, lugares[i + 1].top() - lugares[i].bottom() - 1);
    const int room = bottom + 1 - top - gaps[0] - gaps[1] - gaps[2];

    Renglones need[4];
    int overhead[4];
    int lineas[4];
    int base[4];
    for (int i = 0; i < 4; ++i) {
        const int frame = static_cast<QFrame *>(panels[i])->frameWidth();
        const int ancho
            = lugares[i].width() - 2 * frame - cajas[i]->verticalScrollBar()->sizeHint().width();
        need[i] = renglones(cajas[i], ancho);
        // The first line starts below the document's margin; the line after the last shown
        // starts right at the box's lower edge, so none shows in part.
        overhead[i]
            = 2 * frame + static_cast<int>(std::ceil(cajas[i]->document()->documentMargin()));
        base[i] = static_cast<int>(
            std::lround(m_diseno->designed(panels[i]).height() * m_diseno->scale()));
        lineas[i] = 1;
    }
    // A text shown whole keeps the document's lower margin too (and the pixel the box keeps
    // below it), so that the box does not scroll.
    const auto alto = [&](int i, int k) {
        const int margin = k >= need[i].lineas
            ? static_cast<int>(std::ceil(cajas[i]->document()->documentMargin())) + 1
            : 0;
        return overhead[i] + margin + static_cast<int>(std::lround(k * need[i].alto));
    };
    const auto usado = [&] {
        int sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += alto(i, lineas[i]);
        return sum;
    };
    // A line at a time to the box whose text is least shown, the question first among equals.
    for (;;) {
        const int free = room - usado();
        int best = -1;
        for (int i = 0; i < 4; ++i) {
            if (lineas[i] >= need[i].lineas || alto(i, lineas[i] + 1) - alto(i, lineas[i]) > free)
                continue;
            if (best < 0 || lineas[i] * need[best].lineas < lineas[best] * need[i].lineas)
                best = i;
        }
        if (best < 0)
            break;
        ++lineas[best];
    }
    int heights[4];
    for (int i = 0; i < 4; ++i)
        heights[i] = alto(i, lineas[i]);
    int rest = room - usado();
    // Boxes whose text is shown whole take back their designed height when all of them can.
    int toBase = 0;
    for (int i = 0; i < 4; ++i) {
        if (lineas[i] >= need[i].lineas)
            toBase += std::max(0, base[i] - heights[i]);
    }
    if (toBase <= rest) {
        for (int i = 0; i < 4; ++i) {
            if (lineas[i] >= need[i].lineas)
                heights[i] = std::max(heights[i], base[i]);
        }
        rest -= toBase;
    }
    rest = std::max(0, rest);
    if (lineas[0] >= need[0].lineas) {
        heights[0] += rest;
        rest = 0;
    }
    int y = top;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            const int share = rest / (4 - i);
            rest -= share;
            y += gaps[i - 1] + share;
        }
        const QRect place(lugares[i].x(), y, lugares[i].width(), heights[i]);
        colocar(panels[i], place);
        if (marcas[i]) {
            const QRect mark = m_diseno->placed(marcas[i]);
            colocar(marcas[i], mark.translated(0, y - lugares[i].y()));
        }
        y += heights[i];
    }
}

bool TFormJugar::ponerImagen(std::optional<qint64> clave)
{
    if (!m_conImagenes) {
        try {
            m_conImagenes = store::imagenes::hay(m_connection.database());
        } catch (const store::StoreError &error) {
            qWarning("Sabelot: the pictures cannot be looked for: %s", error.what());
            m_conImagenes = false;
        }
    }
    if (!*m_conImagenes)
        clave.reset();
    if (m_imagenLeida && clave == m_claveImagen)
        return false;
    const bool tenia = m_imagen.has_value();
    m_claveImagen = clave;
    m_imagenLeida = true;
    m_imagen.reset();
    m_tamanoDibujado = {};
    if (clave) {
        try {
            ++m_leidas;
            m_imagen = store::imagenes::leer(m_connection.database(), *clave);
        } catch (const store::StoreError &error) {
            // The game goes on without it; the next question looks again.
            qWarning("Sabelot: the question's picture cannot be read: %s", error.what());
        }
    }
    return tenia || m_imagen.has_value();
}

QRect TFormJugar::lugarImagen(int left, int right, int top, int bottom) const
{
    if (!m_imagen)
        return {};
    // At most two fifths of the boxes' width.
    const int width = (right - left + 1) * 2 / 5;
    const QSize size = imagen::tamanoEn(*m_imagen, QSize(width, bottom - top + 1));
    if (size.isEmpty())
        return {};
    return { right + 1 - size.width(), top + (bottom - top + 1 - size.height()) / 2, size.width(),
        size.height() };
}

void TFormJugar::dibujarImagen(const QRect &lugar)
{
    if (lugar.isEmpty() || !m_imagen) {
        if (!m_lienzo->isHidden()) {
            m_lienzo->hide();
            m_lienzo->clear();
        }
        return;
    }
    // Decoded and scaled once per question and size.
    if (lugar.size() != m_tamanoDibujado) {
        ++m_dibujadas;
        m_tamanoDibujado = lugar.size();
        m_lienzo->setPixmap(QPixmap::fromImage(imagen::dibujar(*m_imagen, lugar.size())));
    }
    if (m_lienzo->geometry() != lugar)
        m_lienzo->setGeometry(lugar);
    if (m_lienzo->isHidden())
        m_lienzo->show();
}

// The verdict keeps its designed place while it fits there; a longer one (the right answer of a
// passed question) takes the free room to its left, beside the score and the count.
void TFormJugar::colocarVeredicto()
{
    QLabel *veredicto = m_ui->LVeredicto;
    QRect place = m_lugarVeredicto;
    const int needed = veredicto->sizeHint().width();
    if (needed > place.width()) {
        const int numbers = std::max(m_ui->LPuntuacion->x() + m_ui->LPuntuacion->sizeHint().width(),
            m_ui->LAcertadas->x() + m_ui->LAcertadas->sizeHint().width());
        const int margin = static_cast<int>(std::lround(8 * m_diseno->scale()));
        place.setLeft(
            std::min(place.left(), std::max(numbers + margin, place.right() + 1 - needed)));
    }
    if (veredicto->geometry() != place)
        veredicto->setGeometry(place);
    veredicto->setToolTip(needed > place.width() ? veredicto->text() : QString());
}

void TFormJugar::FormShow() { empezar(); }

void TFormJugar::empezar()
{
    widgets::guarded([&] {
        auto partida = std::make_unique<TPartida>(m_connection);
        partida->barajar(m_barajar, m_semilla);
        if (m_claves)
            partida->soloPreguntas(*m_claves);
        else if (m_falladas)
            partida->soloFalladas(*m_falladas);
        partida->Empezar(m_grupo);
        m_partida = std::move(partida);
    });
    m_inicioFallido = !m_partida;
    if (m_partida && m_reloj) {
        m_reloj->reiniciar();
        m_cronometro->start();
    }
    retenerReloj();
    draw();
    if (m_inicioFallido) {
        // The error has been shown; the message line says how to try once more.
        setText(m_ui->LMensaje,
            QStringLiteral("No se ha podido empezar la partida: pulsa F5 para volver a "
                           "intentarlo."));
        ensanchar();
    }
    // Said once, over the game window once it is up: scores that will not be stored.
    if (m_partida && !m_partida->aviso().isEmpty())
        QMetaObject::invokeMethod(
            this, [aviso = m_partida->aviso()] { widgets::showNotice(aviso); },
            Qt::QueuedConnection);
}

void TFormJugar::ActReintentarExecute()
{
    if (!m_partida)
        empezar();
}

void TFormJugar::OCClick(Opcion opcion)
{
    if (m_drawing)
        return;
    // The click does not mark the button: the drawing after the answer clears every mark, so
    // the mark is put up only while an error that stopped the answer is being shown.
    if (m_partida) {
        const VistaPartida antes = m_partida->vista();
        widgets::guarded([&] {
            try {
                m_partida->Responder(opcion);
            } catch (...) {
                marcar(opcion);
                throw;
            }
        });
        nuevoTurno(antes);
    }
    draw();
}

void TFormJugar::marcar(Opcion opcion)
{
    if (QAbstractButton *button = m_opciones->button(static_cast<int>(opcion))) {
        const QSignalBlocker blocker(button);
        button->setChecked(true);
    }
}

void TFormJugar::FormClose()
{
    m_cronometro->stop();
    ocultarClasificacion();
    if (m_partida)
        widgets::guarded([&] { m_partida->Terminar(); });
}

void TFormJugar::ActPasarExecute()
{
    if (m_partida) {
        const VistaPartida antes = m_partida->vista();
        widgets::guarded([&] { m_partida->Pasar(); });
        nuevoTurno(antes);
    }
    draw();
}

void TFormJugar::ActDeshacerExecute()
{
    if (m_partida) {
        const VistaPartida antes = m_partida->vista();
        widgets::guarded([&] { m_partida->Deshacer(); });
        nuevoTurno(antes);
    }
    ocultarClasificacion();
    draw();
}

void TFormJugar::ActClasificacionExecute()
{
    if (m_ui->Clasificacion->isVisible())
        ocultarClasificacion();
    else
        mostrarClasificacion();
}

void TFormJugar::ActPantallaCompletaExecute()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void TFormJugar::actualizarOrdenes()
{
    if (m_esPublico)
        return;
    // Shown, and answering F5, only while a start that failed can be tried again.
    m_ui->ActReintentar->setVisible(!m_partida && m_inicioFallido);
    m_ui->ActPasar->setEnabled(m_partida && m_partida->puedePasar());
    m_ui->ActDeshacer->setEnabled(m_partida && m_partida->puedeDeshacer());
    m_ui->ActClasificacion->setEnabled(m_partida != nullptr);
    // The clock's keys are there only while a clock is set.
    for (QAction *action : { m_ui->ActPausa, m_ui->ActMasTiempo, m_ui->ActMenosTiempo })
        action->setVisible(m_reloj != nullptr);
}

void TFormJugar::menuDeCaja(QPlainTextEdit *caja, const QPoint &where)
{
    std::unique_ptr<QMenu> menu(caja->createStandardContextMenu(where));
    menu->addSeparator();
    menu->addActions(actions());
    menu->exec(caja->viewport()->mapToGlobal(where));
}

void TFormJugar::mostrarClasificacion()
{
    const TPartida *partida = juego();
    if (!partida)
        return;
    QTableWidget *tabla = m_ui->Clasificacion;
    const QList<PuestoClasificacion> puestos = partida->clasificacion();
    tabla->setRowCount(static_cast<int>(puestos.size()));
    int row = 0;
    for (const PuestoClasificacion &puesto : puestos) {
        const QString cells[] = { QStringLiteral("%1.").arg(puesto.puesto), puesto.jugador,
            QString::number(puesto.puntos), QString::number(puesto.total) };
        for (int column = 0; column < 4; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (column != 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tabla->setItem(row, column, item);
        }
        ++row;
    }
    if (m_publico)
        m_publico->mostrarClasificacion();
    if (m_esPublico) {
        tabla->show();
        tabla->raise();
        return;
    }
    if (!tabla->isVisible()) {
        m_focoAntes = QApplication::focusWidget();
        m_teclaTragada = 0;
        m_soltarTragado = false;
        qApp->installEventFilter(this);
    }
    tabla->show();
    tabla->raise();
    if (tabla->rowCount() > 0)
        tabla->setCurrentCell(0, 1);
    tabla->setFocus(Qt::OtherFocusReason);
    retenerReloj();
}

void TFormJugar::ocultarClasificacion()
{
    if (m_publico)
        m_publico->ocultarClasificacion();
    QTableWidget *tabla = m_ui->Clasificacion;
    if (tabla->isHidden())
        return;
    const bool teniaFoco = tabla->hasFocus();
    tabla->hide();
    retenerReloj();
    if (teniaFoco && m_focoAntes && m_focoAntes->isVisible())
        m_focoAntes->setFocus(Qt::OtherFocusReason);
}

bool TFormJugar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_esPublico)
        return esEntrada(type);
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    if (m_ui->Clasificacion->isHidden()) {
        // The key or the click that took the standings away ends here too.
        bool tragar = false;
        if (type == QEvent::KeyPress && m_teclaTragada != 0) {
            tragar = static_cast<QKeyEvent *>(event)->key() == m_teclaTragada;
            m_teclaTragada = 0;
        } else if (type == QEvent::MouseButtonRelease && m_soltarTragado) {
            tragar = true;
            m_soltarTragado = false;
        }
        if (m_teclaTragada == 0 && !m_soltarTragado)
            qApp->removeEventFilter(this);
        return tragar;
    }
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (recorreTabla(key->key()) && m_ui->Clasificacion->hasFocus())
            return false;
        ocultarClasificacion();
        if (type == QEvent::ShortcutOverride) {
            // Taken as a key press, which then ends here: no command runs.
            m_teclaTragada = key->key();
            event->accept();
        } else {
            qApp->removeEventFilter(this);
        }
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        ocultarClasificacion();
        m_soltarTragado = true;
        return true;
    }
    return false;
}

void TFormJugar::draw()
{
    const TPartida *partida = juego();
    // A room's window whose game has closed keeps what it last showed.
    if (m_esPublico && !partida)
        return;
    m_drawing = true;
    VistaPartida vista;
    bool namesChanged = false;
    bool boxesChanged = false;
    if (partida) {
        vista = partida->vista();
        boxesChanged = box(m_ui->TxtPregunta) != vista.TxtPregunta || box(m_ui->MA) != vista.MA
            || box(m_ui->MB) != vista.MB || box(m_ui->MC) != vista.MC;
        namesChanged = m_ui->LMensaje->text() != vista.LMensaje
            || m_ui->LJugador->text() != vista.LJugador
            || m_ui->LVeredicto->text() != vista.Veredicto;
        setText(m_ui->LMensaje, vista.LMensaje);
        setText(m_ui->LJugador, vista.LJugador);
        setText(m_ui->LPuntuacion, vista.LPuntuacion);
        setText(m_ui->LAcertadas, vista.LAcertadas);
        setText(m_ui->TxtPregunta, vista.TxtPregunta);
        setText(m_ui->MA, vista.MA);
        setText(m_ui->MB, vista.MB);
        setText(m_ui->MC, vista.MC);
        setText(m_ui->LVeredicto, vista.Veredicto);
        boxesChanged = ponerImagen(partida->clavePregunta()) || boxesChanged;
        // The verdict's colour is worked out again only when its kind or the theme changes.
        const QColor wanted = vista.tipoVeredicto == TipoVeredicto::Correcta
            ? QColor(0x00, 0x80, 0x00)
            : vista.tipoVeredicto == TipoVeredicto::Pasada ? QColor(0x00, 0x00, 0xa0)
                                                           : QColor(0xc0, 0x00, 0x00);
        const QColor behind = m_ui->Panel1->palette().color(QPalette::Active, QPalette::Window);
        if (wanted != m_tintaVeredicto || behind != m_fondoVeredicto) {
            m_tintaVeredicto = wanted;
            m_fondoVeredicto = behind;
            QPalette palette = m_ui->LVeredicto->palette();
            palette.setColor(QPalette::WindowText, widgets::readableOn(wanted, behind));
            m_ui->LVeredicto->setPalette(palette);
        }
    }

    // An exclusive group refuses to clear its marked button, so it stops being exclusive while
    // the marks are drawn; no signal goes out, so no clearing counts as an answer. Only a
    // button whose mark changes is touched.
    const std::pair<QRadioButton *, bool> marks[]
        = { { m_ui->OA, vista.OA }, { m_ui->OB, vista.OB }, { m_ui->OC, vista.OC } };
    for (const auto &[button, marked] : marks) {
        if (button->isChecked() != marked) {
            m_opciones->setExclusive(false);
            const QSignalBlocker blocker(button);
            button->setChecked(marked);
            m_opciones->setExclusive(true);
        }
        // Tab reaches an option only while it is marked.
        const Qt::FocusPolicy policy = m_esPublico ? Qt::NoFocus
            : marked                               ? Qt::StrongFocus
                                                   : Qt::ClickFocus;
        if (button->focusPolicy() != policy)
            button->setFocusPolicy(policy);
    }
    m_drawing = false;
    actualizarOrdenes();

    if (namesChanged)
        ensanchar();
    else if (boxesChanged)
        repartir();
    // Once the last question is done the standings show by themselves.
    const bool terminada = partida && partida->terminada();
    if (terminada && !m_terminada && !m_esPublico)
        mostrarClasificacion();
    m_terminada = terminada;
    mostrarTiempo();
    if (m_publico)
        m_publico->draw();
    mostrarRespuesta();
}

// The window widens, up to the screen's width, when a name, a message or a verdict needs the
// room.
void TFormJugar::ensanchar()
{
    // The message is measured on one line; it wraps again only if the window cannot grow.
    if (m_ui->LMensaje->wordWrap())
        m_ui->LMensaje->setWordWrap(false);
    colocarVeredicto();
    int needed = width();
    for (QLabel *label : { m_ui->LMensaje, m_ui->LJugador, m_ui->LVeredicto })
        needed = std::max(needed, width() + label->sizeHint().width() - label->width());
    const QScreen *where = screen();
    const int wider = where ? std::min(needed, where->availableGeometry().width()) : width();
    if (wider > width() && !isFullScreen()) {
        m_anchoNatural += (wider - width()) / m_diseno->scale();
        resize(wider, height());
    }
    for (QLabel *label : { m_ui->LMensaje, m_ui->LJugador })
        showWholeTextAsTip(label);
    repartir();
    colocarVeredicto();
}
