// The game window: it owns one TPartida, forwards each mark of an option button to it and draws
// the display record it returns. The four text boxes can be read and copied, never changed.
#include "UnidadJugar.h"

#include "ui_UnidadJugar.h"
#include "widgets/ErrorBox.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int DesignedWidth = 538;
constexpr int DesignedHeight = 298;

void setText(QLabel *label, const QString &text) { label->setText(text); }

// A name longer than the window can show is still readable as a tool tip.
void showWholeTextAsTip(QLabel *label)
{
    label->setToolTip(label->sizeHint().width() > label->width() ? label->text() : QString());
}

void setText(QPlainTextEdit *box, const QString &text)
{
    // Setting the same text again would lose the selection and the scroll position.
    if (box->toPlainText() != text)
        box->setPlainText(text);
}

} // namespace

TFormJugar::TFormJugar(store::ConexionBD &connection, QString grupo, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TFormJugar>())
    , m_connection(connection)
    , m_grupo(std::move(grupo))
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

    const auto anchor = [this](QWidget *widget, bool growsRight, bool growsDown, bool movesDown,
                            bool movesRight) {
        m_anchored.append(
            { widget, widget->geometry(), growsRight, growsDown, movesDown, movesRight });
    };
    anchor(m_ui->Panel1, true, false, false, false);
    anchor(m_ui->LJugador, true, false, false, false);
    anchor(m_ui->LVeredicto, false, false, false, true);
    anchor(m_ui->Panel2, true, false, false, false);
    anchor(m_ui->LMensaje, true, false, false, false);
    anchor(m_ui->Panel3, true, true, false, false);
    for (QWidget *panel : { m_ui->Panel4, m_ui->Panel5, m_ui->Panel6 })
        anchor(panel, true, false, true, false);
    for (QWidget *option : { m_ui->OA, m_ui->OB, m_ui->OC })
        anchor(option, false, false, true, false);

    connectSignals();
}

TFormJugar::~TFormJugar() = default;

// Fonts and colours are set once here rather than by a style sheet, which would be matched
// again on every repaint of an answer.
void TFormJugar::applyLook()
{
    const auto font = [](const QString &family, int pixels, bool bold) {
        QFont f;
        f.setFamilies({ family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") });
        f.setPixelSize(pixels);
        f.setBold(bold);
        return f;
    };
    const QString arial = QStringLiteral("Arial");
    const auto colour = [](QWidget *widget, QPalette::ColorRole role, const QColor &value) {
        QPalette palette = widget->palette();
        palette.setColor(role, value);
        widget->setPalette(palette);
    };
    for (QLabel *label : { m_ui->LabelJugador, m_ui->LJugador, m_ui->LabelPuntuacion,
             m_ui->LPuntuacion, m_ui->LabelAcertadas, m_ui->LAcertadas }) {
        label->setFont(font(arial, 19, false));
        colour(label, QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    }
    m_ui->LVeredicto->setFont(font(arial, 19, true));
    colour(m_ui->LVeredicto, QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    m_ui->LMensaje->setFont(font(arial, 19, false));
    colour(m_ui->LMensaje, QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    const auto box = [&](QPlainTextEdit *edit, int pixels, const QColor &text) {
        edit->setFont(font(arial, pixels, true));
        edit->setFrameShape(QFrame::NoFrame);
        QPalette palette = edit->palette();
        for (const QPalette::ColorGroup group :
            { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            palette.setColor(group, QPalette::Base, QColor(0xff, 0xff, 0xe1));
            palette.setColor(group, QPalette::Text, text);
            palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x00, 0xa0));
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        edit->setPalette(palette);
    };
    box(m_ui->TxtPregunta, 16, QColor(0x00, 0x00, 0xff));
    for (QPlainTextEdit *edit : { m_ui->MA, m_ui->MB, m_ui->MC })
        box(edit, 15, QColor(0x00, 0x00, 0x80));
    for (QRadioButton *option : { m_ui->OA, m_ui->OB, m_ui->OC })
        option->setFont(font(QStringLiteral("MS Sans Serif"), 19, true));
}

void TFormJugar::connectSignals()
{
    // clicked comes only from the player (mouse, Space, Alt+letter); clearing a mark sends none.
    connect(m_opciones, &QButtonGroup::idClicked, this,
        [this](int id) { OCClick(static_cast<Opcion>(id)); });
}

void TFormJugar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    centre();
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
    const int dx = std::max(0, width() - DesignedWidth);
    const int dy = std::max(0, height() - DesignedHeight);
    for (const Anchored &item : std::as_const(m_anchored)) {
        QRect place = item.designed;
        if (item.growsRight)
            place.setWidth(place.width() + dx);
        if (item.growsDown)
            place.setHeight(place.height() + dy);
        if (item.movesDown)
            place.translate(0, dy);
        if (item.movesRight)
            place.translate(dx, 0);
        item.widget->setGeometry(place);
    }
}

void TFormJugar::FormShow()
{
    widgets::guarded([&] {
        auto partida = std::make_unique<TPartida>(m_connection);
        partida->Empezar(m_grupo);
        m_partida = std::move(partida);
    });
    draw();
    // Said once, over the game window once it is up: scores that will not be stored.
    if (m_partida && !m_partida->aviso().isEmpty())
        QMetaObject::invokeMethod(
            this, [aviso = m_partida->aviso()] { widgets::showNotice(aviso); },
            Qt::QueuedConnection);
}

void TFormJugar::OCClick(Opcion opcion)
{
    if (m_drawing)
        return;
    if (m_partida)
        widgets::guarded([&] { m_partida->Responder(opcion); });
    draw();
}

void TFormJugar::FormClose()
{
    if (m_partida)
        widgets::guarded([&] { m_partida->Terminar(); });
}

void TFormJugar::draw()
{
    m_drawing = true;
    VistaPartida vista;
    bool namesChanged = false;
    if (m_partida) {
        vista = m_partida->vista();
        namesChanged
            = m_ui->LMensaje->text() != vista.LMensaje || m_ui->LJugador->text() != vista.LJugador;
        setText(m_ui->LMensaje, vista.LMensaje);
        setText(m_ui->LJugador, vista.LJugador);
        setText(m_ui->LPuntuacion, vista.LPuntuacion);
        setText(m_ui->LAcertadas, vista.LAcertadas);
        setText(m_ui->TxtPregunta, vista.TxtPregunta);
        setText(m_ui->MA, vista.MA);
        setText(m_ui->MB, vista.MB);
        setText(m_ui->MC, vista.MC);
        setText(m_ui->LVeredicto, vista.Veredicto);
        const QColor colour = vista.Veredicto == TPartida::textoCorrecta()
            ? QColor(0x00, 0x80, 0x00)
            : QColor(0xc0, 0x00, 0x00);
        if (m_ui->LVeredicto->palette().color(QPalette::WindowText) != colour) {
            QPalette palette = m_ui->LVeredicto->palette();
            palette.setColor(QPalette::WindowText, colour);
            m_ui->LVeredicto->setPalette(palette);
        }
    }

    // An exclusive group refuses to clear its marked button, so it stops being exclusive while
    // the marks are drawn; no signal goes out, so no clearing counts as an answer.
    m_opciones->setExclusive(false);
    const std::pair<QRadioButton *, bool> marks[]
        = { { m_ui->OA, vista.OA }, { m_ui->OB, vista.OB }, { m_ui->OC, vista.OC } };
    for (const auto &[button, marked] : marks) {
        const QSignalBlocker blocker(button);
        button->setChecked(marked);
        // Tab reaches an option only while it is marked.
        button->setFocusPolicy(marked ? Qt::StrongFocus : Qt::ClickFocus);
    }
    m_opciones->setExclusive(true);
    m_drawing = false;

    // The window widens, up to the screen's width, when a name or message needs the room.
    if (!namesChanged)
        return;
    int needed = width();
    for (QLabel *label : { m_ui->LMensaje, m_ui->LJugador })
        needed = std::max(needed, width() + label->sizeHint().width() - label->width());
    if (const QScreen *where = screen(); where && needed > width())
        resize(std::min(needed, where->availableGeometry().width()), height());
    for (QLabel *label : { m_ui->LMensaje, m_ui->LJugador })
        showWholeTextAsTip(label);
}

void TFormJugar::centre()
{
    const QScreen *where = screen();
    if (!where)
        return;
    QRect place = geometry();
    place.moveCenter(where->availableGeometry().center());
    move(place.topLeft());
}
