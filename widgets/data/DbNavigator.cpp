// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DbNavigator.h"

#include "LinkFollower.h"
#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"
#include "widgets/Colours.h"
#include "widgets/ConfirmDelete.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QToolButton>

#include <array>

namespace widgets {

namespace {

// Builds a row of tool buttons that drive a dataset's cursor and state, and draws their pictures
// as vector shapes. The constructor makes one button per entry of this table, and each clicked
// signal goes to click(), which calls the matching dataset method and then updateButtons(). The
// same updateButtons() runs on the dataset's signals, so changes made elsewhere show here too. The
// table's order must stay that of the NavButton enum, because button() uses the enum value as an
// index into m_buttons.
constexpr std::array<NavButton, 10> allButtons = { NavButton::First, NavButton::Prior,
    NavButton::Next, NavButton::Last, NavButton::Insert, NavButton::Delete, NavButton::Edit,
    NavButton::Post, NavButton::Cancel, NavButton::Refresh };

// With Prior or Next held down, the second step comes after 400 ms and the following ones every
// 100 ms, about ten rows a second.
constexpr int RepeatDelayMs = 400;
constexpr int RepeatIntervalMs = 100;

QString objectNameOf(NavButton which)
{
    switch (which) {
    case NavButton::First:
        return QStringLiteral("First");
    case NavButton::Prior:
        return QStringLiteral("Prior");
    case NavButton::Next:
        return QStringLiteral("Next");
    case NavButton::Last:
        return QStringLiteral("Last");
    case NavButton::Insert:
        return QStringLiteral("Insert");
    case NavButton::Delete:
        return QStringLiteral("Delete");
    case NavButton::Edit:
        return QStringLiteral("Edit");
    case NavButton::Post:
        return QStringLiteral("Post");
    case NavButton::Cancel:
        return QStringLiteral("Cancel");
    case NavButton::Refresh:
        return QStringLiteral("Refresh");
    }
    return {};
}

// The button pictures, drawn as vector shapes so they stay sharp at any size and scale.
// What shows behind a flat button: the background of the first ancestor that paints one.
QColor colourBehind(const QWidget *button)
{
    // The walk starts at the parent, so the button's own background never counts, and a window
    // ends it even if it fills nothing. A null button skips the loop and gets the application's
    // palette.
    for (const QWidget *w = button ? button->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(QPalette::Active, w->backgroundRole());
    }
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

// Paints one button's picture on demand. The colours are worked out in each paint() from the
// button's surroundings and not stored, so a new drawing follows a changed palette. The pixmap
// methods both end in paint(), which keeps the shapes in one place.
class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(NavButton which, const QWidget *button)
        : m_which(which)
        , m_button(button)
    {
    }

    QIconEngine *clone() const override { return new GlyphEngine(m_which, m_button); }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(
        const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Size counts in logical units here: 16 x 16 at scale 1.5 makes a pixmap of 24 x 24
        // pixels. The ratio is set before the painter opens, so paint() still draws in a 16 x 16
        // rectangle.
        QPixmap pm(size * scale);
        // A new pixmap holds undefined content; without this fill, garbage would show around the
        // shape.
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(scale);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal s = std::min(rect.width(), rect.height());
        // The largest centred square in the rectangle, so shapes are never stretched. In a 20 x 16
        // rectangle s is 16 and the square starts 2 units from the left.
        const QRectF box(
            rect.x() + (rect.width() - s) / 2.0, rect.y() + (rect.height() - s) / 2.0, s, s);
        // Turns fractions of the square into painter coordinates, with y growing downwards: in a
        // 16-unit square at the origin, (0.5, 0.25) becomes (8, 4).
        const auto at = [&](qreal x, qreal y) { return QPointF(box.x() + x * s, box.y() + y * s); };
        // Dark pictures on a light background, light ones on a dark background (a dark theme).
        const QColor behind = colourBehind(m_button);
        QColor colour = QColor(40, 40, 40);
        if (m_which == NavButton::Post)
            colour = QColor(0, 128, 0);
        if (m_which == NavButton::Cancel || m_which == NavButton::Delete)
            colour = QColor(176, 0, 0);
        colour = readableOn(colour, behind);
        if (mode == QIcon::Disabled) {
            // A third of the way to the background: still seen, plainly not at hand.
            const QColor grey = readableOn(QColor(40, 40, 40), behind);
            // Moves each channel 35 percent of the way to the background: ink 0.2 on ground 1.0
            // gives 0.2 + 0.8 * 0.35 = 0.48.
            const auto mix = [](float ink, float ground) { return ink + (ground - ink) * 0.35F; };
            // This replaces the green and red as well, so all disabled pictures share one grey.
            colour = QColor::fromRgbF(mix(grey.redF(), behind.redF()),
                mix(grey.greenF(), behind.greenF()), mix(grey.blueF(), behind.blueF()));
        }
        // The painter belongs to the caller, so its pen, brush and hints are put back by the
        // restore() at the end; every case must therefore leave the switch by break, not by
        // return.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        // Left is the smaller x in both directions; pointsLeft only decides which side gets the
        // tip, at half height.
        const auto triangle = [&](qreal left, qreal right, bool pointsLeft) {
            QPainterPath path;
            if (pointsLeft) {
                path.moveTo(at(right, 0.22));
                path.lineTo(at(right, 0.78));
                path.lineTo(at(left, 0.5));
            } else {
                path.moveTo(at(left, 0.22));
                path.lineTo(at(left, 0.78));
                path.lineTo(at(right, 0.5));
            }
            path.closeSubpath();
            painter->drawPath(path);
        };
        const auto bar
            = [&](qreal x) { painter->drawRect(QRectF(at(x, 0.22), at(x + 0.1, 0.78))); };
        // Used only by the stroked pictures. The width is 12 percent of the side but at least 1.5:
        // 1.92 for a side of 16, while a side of 10 would give 1.2 and gets 1.5.
        QPen pen(colour, std::max(1.5, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        switch (m_which) {
        case NavButton::First:
            // The bar covers 0.22 to 0.32 and leaves a gap of 0.02 before the triangle. Last is
            // the exact mirror image, so a change to one needs the same in the other.
            bar(0.22);
            triangle(0.34, 0.76, true);
            break;
        case NavButton::Prior:
            triangle(0.28, 0.7, true);
            break;
        case NavButton::Next:
            triangle(0.3, 0.72, false);
            break;
        case NavButton::Last:
            triangle(0.24, 0.66, false);
            bar(0.68);
            break;
        case NavButton::Insert:
            painter->drawRect(QRectF(at(0.44, 0.2), at(0.56, 0.8)));
            painter->drawRect(QRectF(at(0.2, 0.44), at(0.8, 0.56)));
            break;
        case NavButton::Delete:
            painter->drawRect(QRectF(at(0.2, 0.44), at(0.8, 0.56)));
            break;
        case NavButton::Edit: {
            QPainterPath path;
            path.moveTo(at(0.22, 0.7));
            path.lineTo(at(0.78, 0.7));
            path.lineTo(at(0.5, 0.28));
            path.closeSubpath();
            painter->drawPath(path);
            break;
        }
        case NavButton::Post: {
            painter->setPen(pen);
            // Without this the open path of the tick would be filled as if its ends were joined.
            painter->setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(at(0.22, 0.52));
            path.lineTo(at(0.42, 0.72));
            path.lineTo(at(0.8, 0.28));
            painter->drawPath(path);
            break;
        }
        case NavButton::Cancel:
            painter->setPen(pen);
            painter->drawLine(at(0.28, 0.28), at(0.72, 0.72));
            painter->drawLine(at(0.72, 0.28), at(0.28, 0.72));
            break;
        case NavButton::Refresh: {
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            const QRectF circle(at(0.25, 0.25), at(0.75, 0.75));
            // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
            // starts at the top and runs 270 degrees round to the right, leaving the upper right
            // quarter open for the arrow head.
            painter->drawArc(circle, 90 * 16, 270 * 16);
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            QPainterPath head;
            head.moveTo(at(0.5, 0.1));
            head.lineTo(at(0.5, 0.4));
            head.lineTo(at(0.72, 0.25));
            head.closeSubpath();
            painter->drawPath(head);
            break;
        }
        }
        painter->restore();
    }

private:
    NavButton m_which;
    // A copied icon can outlive its button; the pointer then turns null and colourBehind() falls
    // back to the application's palette.
    QPointer<const QWidget> m_button;
};

} // namespace

DbNavigator::DbNavigator(QWidget *parent)
    : QWidget(parent)
    , m_follower(new LinkFollower(this, [this] { updateButtons(); }))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const NavButton which : allButtons) {
        auto *button = new QToolButton(this);
        button->setObjectName(objectNameOf(which));
        button->setToolTip(hint(which));
        // The buttons show only an icon, so a screen reader has no other text to read out.
        button->setAccessibleName(hint(which));
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(QIcon(new GlyphEngine(which, button)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A click leaves the keyboard focus where it is, so a text box being edited gets no
        // focusOutEvent() from it.
        button->setFocusPolicy(Qt::NoFocus);
        // Each repeat emits clicked again and so passes through click() like a single press.
        if (which == NavButton::Prior || which == NavButton::Next) {
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(RepeatDelayMs);
            button->setAutoRepeatInterval(RepeatIntervalMs);
        }
        connect(button, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(button);
        m_buttons << button;
    }
    // Must come after the loop, since updateButtons() uses every button without a null check. With
    // no dataset yet, they all come out disabled.
    updateButtons();
}

DbNavigator::~DbNavigator() = default;

QString DbNavigator::hint(NavButton which)
{
    switch (which) {
    case NavButton::First:
        return QStringLiteral("Primero");
    case NavButton::Prior:
        return QStringLiteral("Anterior");
    case NavButton::Next:
        return QStringLiteral("Siguiente");
    case NavButton::Last:
        return QStringLiteral("Último");
    case NavButton::Insert:
        return QStringLiteral("Añadir nuevo");
    case NavButton::Delete:
        return QStringLiteral("Eliminar actual");
    case NavButton::Edit:
        return QStringLiteral("Editar para modificar datos");
    case NavButton::Post:
        return QStringLiteral("Validar datos introducidos");
    case NavButton::Cancel:
        return QStringLiteral("Cancelar introducción de datos");
    case NavButton::Refresh:
        return QStringLiteral("Actualizar base de datos");
    }
    return {};
}

QToolButton *DbNavigator::button(NavButton which) const
{
    // Edit has the value 6 and is the seventh button added. An index outside the list gives null
    // instead of failing.
    return m_buttons.value(static_cast<int>(which));
}

store::DataLink *DbNavigator::link() const { return m_follower->link(); }

void DbNavigator::setDataLink(store::DataLink *link)
{
    m_follower->setDataLink(link);
    if (store::DataSet *ds = m_follower->dataSet()) {
        const auto update = [this] { updateButtons(); };
        m_follower->on(ds, &store::DataSet::stateChanged, update);
        // A cursor move can change bof and eof; inserted and removed rows can also change whether
        // there is anything to delete.
        m_follower->on(ds, &store::DataSet::recordChanged, update);
        m_follower->on(ds, &store::DataSet::reset, update);
        m_follower->on(ds, &store::DataSet::rowInserted, update);
        m_follower->on(ds, &store::DataSet::rowRemoved, update);
    }
    // Also needed when there is no dataset, to disable buttons left enabled by an earlier one.
    updateButtons();
}

void DbNavigator::setVisibleButtons(const QList<NavButton> &buttons)
{
    // Buttons not in the list are hidden, whatever order or duplicates it has, and the layout
    // gives their room to the others.
    for (const NavButton which : allButtons)
        button(which)->setVisible(buttons.contains(which));
}

void DbNavigator::setFlat(bool flat)
{
    for (QToolButton *b : std::as_const(m_buttons))
        b->setAutoRaise(flat);
}

void DbNavigator::updateButtons()
{
    const store::DataSet *ds = m_follower->dataSet();
    const bool active = ds && ds->active();
    const bool editing = active && ds->editing();
    const bool modify = active && ds->canModify();
    // Without an active dataset both ends count as reached, so ds is not touched when null. In the
    // same way modify implies active, which lets the Delete rule call isEmpty() after it.
    const bool bof = !active || ds->bof();
    const bool eof = !active || ds->eof();
    const auto set = [this](NavButton which, bool enabled) { button(which)->setEnabled(enabled); };
    set(NavButton::First, active && !bof);
    set(NavButton::Prior, active && !bof);
    set(NavButton::Next, active && !eof);
    set(NavButton::Last, active && !eof);
    set(NavButton::Insert, modify);
    set(NavButton::Delete, modify && !ds->isEmpty());
    set(NavButton::Edit, modify && !editing);
    set(NavButton::Post, modify && editing);
    set(NavButton::Cancel, modify && editing);
    set(NavButton::Refresh, modify);
}

void DbNavigator::click(NavButton which)
{
    guarded([&] {
        // This return leaves only the lambda; updateButtons() below still runs.
        if (!link())
            return;
        store::DataSet &ds = link()->dataSet();
        switch (which) {
        case NavButton::First:
            ds.First();
            break;
        case NavButton::Prior:
            ds.Prior();
            break;
        case NavButton::Next:
            ds.Next();
            break;
        case NavButton::Last:
            ds.Last();
            break;
        case NavButton::Insert:
            ds.Insert();
            break;
        case NavButton::Delete:
            // A refused question leaves the dataset as it was.
            if (confirmDelete(window()))
                ds.Delete();
            break;
        case NavButton::Edit:
            ds.Edit();
            break;
        case NavButton::Post:
            ds.Post();
            break;
        case NavButton::Cancel:
            ds.Cancel();
            break;
        case NavButton::Refresh:
            ds.Refresh();
            break;
        }
    });
    updateButtons();
}

} // namespace widgets
