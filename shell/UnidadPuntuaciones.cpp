#include "UnidadPuntuaciones.h"

#include "store/Database.h"
#include "ui_UnidadPuntuaciones.h"
#include "widgets/Centre.h"
#include "widgets/Colours.h"
#include "widgets/DbGrid.h"
#include "widgets/ErrorBox.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>
#include <QSvgRenderer>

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
}

TFormPuntuaciones::~TFormPuntuaciones() = default;

widgets::DbGrid *TFormPuntuaciones::grid() const { return m_ui->DBGrid1; }

void TFormPuntuaciones::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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
}

void TFormPuntuaciones::fitFrame()
{
    // Before the window is shown its frame is not known: a window manager adds it afterwards.
    const QSize frame = widgets::outerGeometry(*this).size() - size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    m_framed = true;
    m_placed = false;
    placeFirstTime();
}

bool TFormPuntuaciones::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (m_placed && !m_framed
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::WindowActivate))
        fitFrame();
    return handled;
}

void TFormPuntuaciones::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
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
