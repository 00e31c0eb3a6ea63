// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The new-game wizard. Its page and group selection outlive each showing, so the next new game
// starts where the last one left off.
#include "UnidadJugadores.h"

#include "game/Reloj.h"
#include "game/UnidadJugar.h"
#include "store/connection/Schema.h"
#include "store/operations/Database.h"
#include "ui_UnidadJugadores.h"
#include "widgets/Centre.h"
#include "widgets/Colours.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

using widgets::NavButton;

namespace {

// The shuffle choice, kept in the program's settings file between runs.
const QString &claveBarajar()
{
    static const QString key = QStringLiteral("Juego/Barajar");
    return key;
}

// The time per answer, 0 for none, kept the same way.
const QString &claveTiempo()
{
    static const QString key = QStringLiteral("Juego/TiempoPorRespuesta");
    return key;
}

// Whether a new game asks only missed questions, kept between runs like the two choices above.
const QString &claveFalladas()
{
    static const QString key = QStringLiteral("Juego/SoloFalladas");
    return key;
}

// What is stored is a position in periodosOfrecidos, not a text or a Tipo.
const QString &clavePeriodoFalladas()
{
    static const QString key = QStringLiteral("Juego/PeriodoFalladas");
    return key;
}

// The periods a game of missed questions may look back over, as the list offers them.
struct PeriodoOfrecido {
    const char *texto;
    std::optional<store::resultados::Tipo> tipo; // none: the last 30 days
};
// The position in this table is at once the entry's index in CPeriodoFalladas and the number saved
// in the settings. Reordering or inserting entries therefore changes what an already saved number
// means; adding at the end does not.
const PeriodoOfrecido periodosOfrecidos[] = {
    { "últimos 30 días", std::nullopt },
    { "esta semana", store::resultados::Tipo::Semana },
    { "este mes", store::resultados::Tipo::Mes },
    { "este curso", store::resultados::Tipo::Curso },
};

} // namespace

// The saved choices go into the widgets before connectSignals runs, so restoring them neither
// writes the settings again nor calls the handlers.
TFormJugadores::TFormJugadores(store::Database &datos, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TFormJugadores>())
    , m_datos(datos)
{
    m_ui->setupUi(this);
    setFixedSize(size());

    // The navigator and the grid below share one data link, so the buttons act on the same players
    // the grid shows.
    m_ui->DBNavigator1->setDataLink(&m_datos.DJugadores);
    m_ui->DBNavigator1->setVisibleButtons(
        { NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last, NavButton::Insert,
            NavButton::Delete, NavButton::Post, NavButton::Cancel, NavButton::Refresh });
    m_ui->DBNavigator1->setFlat(true);

    m_ui->DBGrid1->setDataLink(&m_datos.DJugadores);
    m_ui->DBGrid1->setColumns({
        { .field = QStringLiteral("Jugador"), .title = QStringLiteral("Jugador"), .width = 354 },
        { .field = QStringLiteral("Activo"),
            .title = QStringLiteral("Juega"),
            .width = 49,
            .pickList = { QStringLiteral("Sí"), QStringLiteral("No") } },
    });
    m_ui->DBGrid1->setGridReadOnly(false);
    m_ui->DBGrid1->setIndicator(true);
    m_ui->DBGrid1->setTabMovesBetweenCells(true);
    widgets::fixColours(
        m_ui->DBGrid1, QPalette::Base, QColor(0x00, 0xff, 0xff), QPalette::Text, Qt::black);
    for (QWidget *page : { static_cast<QWidget *>(m_ui->P1), static_cast<QWidget *>(m_ui->P2),
             static_cast<QWidget *>(m_ui->P3) }) {
        // The page fills its own background; otherwise the picture that paintEvent draws on the
        // wizard would show through it.
        page->setAutoFillBackground(true);
        widgets::useToolTipColours(page, QPalette::Window, QPalette::WindowText);
    }
    for (QLabel *label : { m_ui->Label1, m_ui->Label2, m_ui->Label3, m_ui->Label4 })
        widgets::useToolTipColours(
            label, QPalette::Window, QPalette::WindowText, QColor(0x00, 0x00, 0xff));
    // The shuffle box keeps the theme's own look for its mark: no style sheet, only the page's
    // colours for its text.
    m_ui->CBarajar->setFont(widgets::designedFont(QStringLiteral("Arial"), 16));
    widgets::useToolTipColours(
        m_ui->CBarajar, QPalette::Window, QPalette::WindowText, QColor(0x00, 0x00, 0xff));

    // The entry's text is the group itself: grupoSeleccionado returns it and it is handed to
    // TFormJugar unchanged, so decorating or translating it here would change the group that is
    // played.
    for (const QString &grupo : store::GrupoPregunta()) {
        auto *item = new QListWidgetItem(grupo, m_ui->LGrupo);
        item->setSizeHint(QSize(m_ui->LGrupo->viewport()->width(), 19));
    }

    m_ui->CBarajar->setChecked(QSettings().value(claveBarajar(), false).toBool());
    for (QWidget *tiempo :
        { static_cast<QWidget *>(m_ui->LabelTiempo), static_cast<QWidget *>(m_ui->CTiempo) }) {
        tiempo->setFont(widgets::designedFont(QStringLiteral("Arial"), 16));
        widgets::useToolTipColours(
            tiempo, QPalette::Window, QPalette::WindowText, QColor(0x00, 0x00, 0xff));
    }
    m_ui->CTiempo->setValue(QSettings().value(claveTiempo(), 0).toInt());
    m_ui->CFalladas->setFont(m_ui->CBarajar->font());
    widgets::useToolTipColours(
        m_ui->CFalladas, QPalette::Window, QPalette::WindowText, QColor(0x00, 0x00, 0xff));
    for (const PeriodoOfrecido &ofrecido : periodosOfrecidos)
        m_ui->CPeriodoFalladas->addItem(QString::fromUtf8(ofrecido.texto));
    m_ui->CFalladas->setChecked(QSettings().value(claveFalladas(), false).toBool());
    // A saved position outside the table is brought to its nearest end. With four periods, 7
    // becomes 3 and -1 becomes 0.
    m_ui->CPeriodoFalladas->setCurrentIndex(
        std::clamp(QSettings().value(clavePeriodoFalladas(), 0).toInt(), 0,
            static_cast<int>(std::size(periodosOfrecidos)) - 1));
    // The toggled handler that keeps this in step is not connected yet, so the first state is set
    // by hand.
    m_ui->CPeriodoFalladas->setEnabled(m_ui->CFalladas->isChecked());

    // Enter must never start a game by accident: no button of the wizard is a default one.
    connectSignals();
}

// Defined here because the header only declares Ui::TFormJugadores, and unique_ptr needs the whole
// type to delete it.
TFormJugadores::~TFormJugadores() = default;

void TFormJugadores::connectSignals()
{
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(m_ui->CBarajar, &QCheckBox::toggled, this,
        [](bool barajar) { QSettings().setValue(claveBarajar(), barajar); });
    connect(m_ui->CTiempo, &QSpinBox::valueChanged, this, [this](int segundos) {
        // Less than the least time is taken as the least; none is "Sin límite".
        if (segundos > 0 && segundos < Reloj::Minimo) {
            // setValue calls this same handler again with Minimo, and that inner call saves it.
            // Without the return, the outer call would then overwrite the setting with the value
            // that was too small.
            m_ui->CTiempo->setValue(Reloj::Minimo);
            return;
        }
        QSettings().setValue(claveTiempo(), segundos);
    });
    connect(m_ui->CFalladas, &QCheckBox::toggled, this, [this](bool falladas) {
        QSettings().setValue(claveFalladas(), falladas);
        m_ui->CPeriodoFalladas->setEnabled(falladas);
    });
    connect(m_ui->CPeriodoFalladas, &QComboBox::currentIndexChanged, this,
        [](int index) { QSettings().setValue(clavePeriodoFalladas(), index); });
}

QString TFormJugadores::grupoSeleccionado() const
{
    const QList<QListWidgetItem *> selected = m_ui->LGrupo->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TFormJugadores::cerrarJuegos()
{
    // The list is emptied before the first window closes, so nothing that runs during a close
    // finds old entries in m_juegos. A pointer is null when its game was closed and freed earlier.
    const QList<QPointer<QWidget>> juegos = std::exchange(m_juegos, {});
    for (const QPointer<QWidget> &juego : juegos) {
        if (juego)
            juego->close(); // each frees itself
    }
}

// A spontaneous show comes from the window system, such as restoring a minimised window, and does
// not count as the first showing.
void TFormJugadores::showEvent(QShowEvent *event)
{
    // Centred on the screen the first time; later showings keep the place it was left at.
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        widgets::centreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

void TFormJugadores::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    static const QIcon fondo(QStringLiteral(":/icons/fondo-asistente.svg"));
    fondo.paint(&painter, rect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// Goes back one page, or leaves the wizard from the first. The current page is the one not hidden;
// isHidden tells a page's own state, whether or not the wizard itself is on screen.
void TFormJugadores::SpeedButton1Click()
{
    widgets::guarded([&] {
        if (!m_ui->P1->isHidden())
            reject();
        else if (!m_ui->P2->isHidden())
            mostrarPagina(m_ui->P1);
        else if (!m_ui->P3->isHidden())
            mostrarPagina(m_ui->P2);
    });
}

void TFormJugadores::SpeedButton2Click()
{
    widgets::guarded([&] {
        if (!m_ui->P1->isHidden()) {
            mostrarPagina(m_ui->P2);
        } else if (!m_ui->P2->isHidden()) {
            mostrarPagina(m_ui->P3);
        } else if (!m_ui->P3->isHidden()) {
            if (grupoSeleccionado().isEmpty()) {
                QMessageBox aviso(QMessageBox::Warning, QStringLiteral("Selección de grupo..."),
                    QStringLiteral("Debes seleccionar un grupo de preguntas para jugar."),
                    QMessageBox::Ok, this);
                aviso.exec();
                // Leaves just the lambda: the third page stays up, and the player can go back to
                // choose a group.
                return;
            }
            empezarPartida();
        }
    });
}

// Expects one of the three pages. The two buttons find their place by which page is not hidden, so
// exactly one must remain shown.
void TFormJugadores::mostrarPagina(QWidget *pagina)
{
    for (QWidget *page : { static_cast<QWidget *>(m_ui->P1), static_cast<QWidget *>(m_ui->P2),
             static_cast<QWidget *>(m_ui->P3) }) {
        if (page != pagina)
            page->hide();
    }
    pagina->show();
}

void TFormJugadores::empezarPartida()
{
    // The game reads the players from the database, so a row still being edited in the grid is
    // stored first; if it cannot be, no game starts and the wizard stays open.
    m_datos.TJugadores.finishPendingEdit();
    // Closed before the game shows, since a modal wizard would block the new window and TFormJugar
    // holds its clock while blocked. Accepting only hides the wizard, so its choices can still be
    // read below.
    accept();
    // Made without a parent: the window deletes itself on closing. Its options must be set before
    // abrirJuego, because the first show starts the match with them.
    auto *juego = new TFormJugar(m_datos.connection, grupoSeleccionado());
    juego->barajar(m_ui->CBarajar->isChecked());
    juego->tiempo(m_ui->CTiempo->value());
    if (m_ui->CFalladas->isChecked())
        juego->soloFalladas(periodoFalladas());
    abrirJuego(juego);
}

// The position picks the period: 0 has no Tipo and gives the last 30 days, while 2 gives the
// period of Tipo::Mes around today. No selection, -1, counts as 0.
store::Periodo TFormJugadores::periodoFalladas() const
{
    const QDate hoy = QDate::currentDate();
    const int index = std::clamp(m_ui->CPeriodoFalladas->currentIndex(), 0,
        static_cast<int>(std::size(periodosOfrecidos)) - 1);
    const auto &tipo = periodosOfrecidos[index].tipo;
    return tipo ? store::resultados::periodo(*tipo, hoy) : store::resultados::ultimosDias(30, hoy);
}

// The group comes from the caller, not from the list, and the wizard is neither checked nor
// closed. An error in storing the pending row goes to the caller before any window exists.
void TFormJugadores::empezarPartidaCon(const QString &grupo, const QList<qint64> &claves)
{
    m_datos.TJugadores.finishPendingEdit();
    auto *juego = new TFormJugar(m_datos.connection, grupo);
    juego->barajar(m_ui->CBarajar->isChecked());
    juego->tiempo(m_ui->CTiempo->value());
    // CFalladas is not consulted: in TFormJugar a list of keys and a period of missed questions
    // replace each other, and the last one set wins.
    juego->soloPreguntas(claves);
    abrirJuego(juego);
}

void TFormJugadores::abrirJuego(TFormJugar *juego)
{
    // Drops the entries of games closed since the last one opened, so the list does not grow with
    // dead pointers.
    m_juegos.removeAll(nullptr);
    // Listed before it shows, because starting the match may put up an error box, and cerrarJuegos
    // must be able to find the window meanwhile.
    m_juegos << juego;
    // The match starts inside this call, through showEvent, so receivers of juegoCreado get a
    // window that has already tried to start.
    juego->show();
    Q_EMIT juegoCreado(juego);
}

void TFormJugadores::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer this key with reject. Accepting the event ends it here; other keys keep
    // the dialog's usual handling.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
