// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaledDesign.h"

#include <QProxyStyle>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// Each number is rounded by itself, halves away from zero: at 1.5 a width of 25 (37.5) becomes 38.
QRect scaled(const QRect &rect, double scale)
{
    if (scale == 1.0)
        return rect;
    return { static_cast<int>(std::lround(rect.x() * scale)),
        static_cast<int>(std::lround(rect.y() * scale)),
        static_cast<int>(std::lround(rect.width() * scale)),
        static_cast<int>(std::lround(rect.height() * scale)) };
}

// Radio buttons' round marks, grown with the window.
class MarksStyle final : public QProxyStyle {
public:
    double scale = 1.0;
    // Only the mark's size and the gap to its label grow; the base style answers for everything
    // else. A 13 px mark at 1.5 (19.5) is given as 20.
    int pixelMetric(
        PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_RadioButtonLabelSpacing:
            return static_cast<int>(std::lround(base * scale));
        default:
            return base;
        }
    }
};

} // namespace

ScaledDesign::ScaledDesign(QSize designed)
    : m_designed(designed)
{
}

ScaledDesign::~ScaledDesign() = default;

// Must be called while the widget stands at its designed place. The pointer is kept, not owned,
// and place() uses it each time.
void ScaledDesign::anchor(QWidget *widget, int follow)
{
    m_anchored.append({ widget, widget->geometry(), follow, widget->geometry() });
}

// The font needs a size in pixels: QFont gives -1 for one set in points, which applyScale() would
// turn into 1 px.
void ScaledDesign::keepFont(QWidget *widget) { m_fonts.append({ widget, widget->font() }); }

// Only remembered here; the buttons get their new style in applyScale(), when the scale first
// leaves 1.
void ScaledDesign::scaleMarks(QWidget *owner, const QList<QRadioButton *> &buttons)
{
    m_marksOwner = owner;
    m_marked = buttons;
}

bool ScaledDesign::place(QSize size, double naturalWidth)
{
    // Designed 800 x 600 with a natural width of 800, a window of 1200 x 750 gives min(1.5, 1.25)
    // = 1.25.
    const double scale = std::max(1.0,
        std::min(
            size.width() / naturalWidth, size.height() / static_cast<double>(m_designed.height())));
    const bool changed = scale != m_scale;
    if (changed) {
        m_scale = scale;
        applyScale();
    }
    // In that example the design takes 1000 x 750, so dx is 200 and dy 0. A window smaller than
    // the design leaves both at 0.
    const int dx
        = std::max(0, size.width() - static_cast<int>(std::lround(m_designed.width() * scale)));
    const int dy
        = std::max(0, size.height() - static_cast<int>(std::lround(m_designed.height() * scale)));
    for (Anchored &item : m_anchored) {
        QRect where = scaled(item.designed, scale);
        if (item.follow & GrowsRight)
            where.setWidth(where.width() + dx);
        if (item.follow & GrowsDown)
            where.setHeight(where.height() + dy);
        if (item.follow & MovesDown)
            where.translate(0, dy);
        if (item.follow & MovesRight)
            where.translate(dx, 0);
        item.widget->setGeometry(where);
        // The rectangle asked for is kept, as setGeometry() holds a widget to its own minimum and
        // maximum size.
        item.placed = where;
    }
    return changed;
}

QRect ScaledDesign::placed(const QWidget *widget) const
{
    for (const Anchored &item : m_anchored) {
        if (item.widget == widget)
            return item.placed;
    }
    // A widget that was never anchored gives a null rectangle.
    return {};
}

QRect ScaledDesign::designed(const QWidget *widget) const
{
    for (const Anchored &item : m_anchored) {
        if (item.widget == widget)
            return item.designed;
    }
    return {};
}

void ScaledDesign::applyScale()
{
    // Starting from the designed font each time keeps rounding from adding up, and a return to
    // scale 1 restores the designed size.
    for (const auto &[widget, designed] : std::as_const(m_fonts)) {
        QFont font = designed;
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(designed.pixelSize() * m_scale))));
        widget->setFont(font);
    }
    if (!m_marks && m_scale != 1.0 && m_marksOwner) {
        m_marks = new MarksStyle;
        // QWidget::setStyle() does not take ownership, so the owner's destruction is what frees
        // the style.
        m_marks->setParent(m_marksOwner);
        for (QRadioButton *button : std::as_const(m_marked))
            button->setStyle(m_marks);
    }
    if (m_marks) {
        static_cast<MarksStyle *>(m_marks)->scale = m_scale;
        // The buttons are not told that the style's scale changed, so their size hints and
        // painting are renewed here.
        for (QRadioButton *button : std::as_const(m_marked)) {
            button->updateGeometry();
            button->update();
        }
    }
}

} // namespace widgets
