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
#include "widgets/ScaledDesign.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace {

constexpr int DesignedWidth = 538;
constexpr int DesignedHeight = 298;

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
    m_ui->setupUi(this);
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
    actualizarOrdenes();

    connectSignals();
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
    for (QLabel *label :
        { m_ui->LabelJugador, m_ui->LJugador, m_ui->LabelPuntuacion, m_ui->LPuntuacion,
            m_ui->LabelAcertadas, m_ui->LAcertadas, m_ui->LVeredicto, m_ui->LMensaje })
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
    for (QPlainTextEdit *caja : { m_ui->TxtPregunta, m_ui->MA, m_ui->MB, m_ui->MC })
        connect(caja, &QWidget::customContextMenuRequested, this,
            [this, caja](const QPoint &where) { menuDeCaja(caja, where); });
}

void TFormJugar::barajar(bool activo, std::optional<quint64> semilla)
{
    m_barajar = activo;
    m_semilla = semilla;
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
    widgets::centreOnScreen(*this);
    FormShow();
}

void TFormJugar::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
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
    m_lugarVeredicto = m_diseno->placed(m_ui->LVeredicto);
    colocarVeredicto();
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
    // The click does not mark the button: the drawing after the answer clears every mark, so the
    // mark is put up only while an error that stopped the answer is being shown.
    if (m_partida)
        widgets::guarded([&] {
            try {
                m_partida->Responder(opcion);
            } catch (...) {
                marcar(opcion);
                throw;
            }
        });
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
    ocultarClasificacion();
    if (m_partida)
        widgets::guarded([&] { m_partida->Terminar(); });
}

void TFormJugar::ActPasarExecute()
{
    if (m_partida)
        widgets::guarded([&] { m_partida->Pasar(); });
    draw();
}

void TFormJugar::ActDeshacerExecute()
{
    if (m_partida)
        widgets::guarded([&] { m_partida->Deshacer(); });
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
    // Shown, and answering F5, only while a start that failed can be tried again.
    m_ui->ActReintentar->setVisible(!m_partida && m_inicioFallido);
    m_ui->ActPasar->setEnabled(m_partida && m_partida->puedePasar());
    m_ui->ActDeshacer->setEnabled(m_partida && m_partida->puedeDeshacer());
    m_ui->ActClasificacion->setEnabled(m_partida != nullptr);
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
    if (!m_partida)
        return;
    QTableWidget *tabla = m_ui->Clasificacion;
    const QList<PuestoClasificacion> puestos = m_partida->clasificacion();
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
}

void TFormJugar::ocultarClasificacion()
{
    QTableWidget *tabla = m_ui->Clasificacion;
    if (tabla->isHidden())
        return;
    const bool teniaFoco = tabla->hasFocus();
    tabla->hide();
    if (teniaFoco && m_focoAntes && m_focoAntes->isVisible())
        m_focoAntes->setFocus(Qt::OtherFocusReason);
}

bool TFormJugar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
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
    m_drawing = true;
    VistaPartida vista;
    bool namesChanged = false;
    if (m_partida) {
        vista = m_partida->vista();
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
        const Qt::FocusPolicy policy = marked ? Qt::StrongFocus : Qt::ClickFocus;
        if (button->focusPolicy() != policy)
            button->setFocusPolicy(policy);
    }
    m_drawing = false;
    actualizarOrdenes();

    if (namesChanged)
        ensanchar();
    // Once the last question is done the standings show by themselves.
    const bool terminada = m_partida && m_partida->terminada();
    if (terminada && !m_terminada)
        mostrarClasificacion();
    m_terminada = terminada;
}

// The window widens, up to the screen's width, when a name, a message or a verdict needs the
// room.
void TFormJugar::ensanchar()
{
    colocarVeredicto();
    int needed = width();
    for (QLabel *label : { m_ui->LMensaje, m_ui->LJugador, m_ui->LVeredicto })
        needed = std::max(needed, width() + label->sizeHint().width() - label->width());
    if (const QScreen *where = screen(); where && needed > width() && !isFullScreen()) {
        const int wider = std::min(needed, where->availableGeometry().width());
        m_anchoNatural += (wider - width()) / m_diseno->scale();
        resize(wider, height());
    }
    for (QLabel *label : { m_ui->LMensaje, m_ui->LJugador })
        showWholeTextAsTip(label);
    colocarVeredicto();
}
