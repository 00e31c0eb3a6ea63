// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnidadPuntuaciones.h"

#include "store/operations/Database.h"
#include "ui_UnidadPuntuaciones.h"
#include "widgets/Centre.h"
#include "widgets/Colours.h"
#include "widgets/ErrorBox.h"
#include "widgets/data/DbGrid.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSvgRenderer>
#include <QTimer>

TFormPuntuaciones::TFormPuntuaciones(store::Database &datos, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TFormPuntuaciones>())
    , m_datos(datos)
{
    m_ui->setupUi(this);
    m_fondo = new QSvgRenderer(QStringLiteral(":/icons/fondo-puntuaciones.svg"), this);
    m_ui->Image1->setPixmap(QIcon(QStringLiteral(":/icons/trofeo.svg")).pixmap(QSize(32, 32)));

    widgets::DbGrid *grid = m_ui->DBGrid1;
    grid->setColumns({
        { QStringLiteral("Jugador"), QStringLiteral("Jugador"), 330 },
        { QStringLiteral("Puntuacion"), QStringLiteral("Puntuación"), 78 },
    });
    grid->setDataLink(&m_datos.DJugadores);
    grid->setGridReadOnly(true);
    grid->setRowSelect(true);
    grid->horizontalHeader()->show();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setShowGrid(true);
    widgets::fixColours(grid, QPalette::Base, QColor(0x00, 0xff, 0xff), QPalette::Text, Qt::black);

    m_frameWatch = new QTimer(this);
    m_frameWatch->setInterval(50);
    connect(m_frameWatch, &QTimer::timeout, this, [this] {
        // Ten seconds at most: a window system with no frames never reports one.
        if (++m_looks <= 200) {
            fitFrame();
            return;
        }
        m_settling = false;
        m_frameWatch->stop();
    });
}

TFormPuntuaciones::~TFormPuntuaciones() = default;

widgets::DbGrid *TFormPuntuaciones::grid() const { return m_ui->DBGrid1; }

void TFormPuntuaciones::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, as when a minimised window is restored; they
    // neither move the window nor read the table again.
    if (event->spontaneous())
        return;
    placeFirstTime();
    FormShow();
}

void TFormPuntuaciones::FormShow()
{
    widgets::guarded([&] { m_datos.TJugadores.Refresh(); });
}

namespace {

constexpr QSize OuterSize(544, 375);

} // namespace

void TFormPuntuaciones::placeFirstTime()
{
    if (m_placed)
        return;
    m_placed = true;
    // The outer size, frame included, is 544 x 375; the place, the middle of the screen. Later
    // showings leave the window where the user put it.
    const QSize frame = widgets::outerGeometry(*this).size() - size();
    resize(OuterSize - frame);
    widgets::centreOnScreen(*this);
    if (const QScreen *screen = this->screen()) {
        QRect place(QPoint(), OuterSize);
        place.moveCenter(screen->availableGeometry().center());
        m_placedAt = place.topLeft();
    }
    m_looks = 0;
    m_settling = true;
    m_frameWatch->start();
}

void TFormPuntuaciones::fitFrame()
{
    const auto settled = [this] {
        m_settling = false;
        m_frameWatch->stop();
    };
    if (!isVisible()) {
        settled(); // closed before it was framed: a later showing leaves it where it was
        return;
    }
    // Before the window is shown its frame is not known: a window manager adds it afterwards.
    const QRect outer = widgets::outerGeometry(*this);
    const QSize frame = outer.size() - size();
    const QScreen *screen = this->screen();
    if ((frame.width() <= 0 && frame.height() <= 0) || !screen)
        return;
    // Putting the frame round the window moves its corner by at most the frame; a move farther
    // than that is the user's, and the window stays where the user put it, at its right size.
    const QPoint moved = outer.topLeft() - m_placedAt;
    if (qAbs(moved.x()) > frame.width() || qAbs(moved.y()) > frame.height()) {
        resize(OuterSize - frame);
        settled();
        return;
    }
    QRect place(outer.topLeft(), OuterSize);
    place.moveCenter(screen->availableGeometry().center());
    if (outer.size() == OuterSize && (outer.topLeft() - place.topLeft()).manhattanLength() <= 1) {
        settled();
        return;
    }
    // Not there yet: the frame came after the window was placed, or the window system carried
    // out the place before it knew the frame. Asked again until it is there.
    resize(OuterSize - frame);
    move(place.topLeft());
    m_placedAt = place.topLeft();
}

bool TFormPuntuaciones::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (m_settling
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::WindowActivate))
        fitFrame();
    return handled;
}

void TFormPuntuaciones::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The background goes first, scaled to the whole client area.
    m_fondo->render(&painter, QRectF(rect()));
    QDialog::paintEvent(event);
}

void TFormPuntuaciones::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
