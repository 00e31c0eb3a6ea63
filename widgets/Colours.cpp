// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Colours.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cmath>
#include <functional>

namespace widgets {

namespace {

// The contrast WCAG asks of normal text at level AA.
constexpr double ReadableContrast = 4.5;

// The relative luminance of WCAG, from 0 for black to 1 for white: each sRGB channel is made
// linear, then weighted. The three weights add up to 1.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
        + 0.0722 * linear(rgb.blueF());
}

const QList<QPalette::ColorGroup> &groups()
{
    static const QList<QPalette::ColorGroup> all
        = { QPalette::Active, QPalette::Inactive, QPalette::Disabled };
    return all;
}

// Runs apply now and again whenever the application's palette (the theme) changes.
class ThemeFollower final : public QObject {
public:
    // The widget is the parent, so the follower is deleted with it and apply may hold a plain
    // pointer to the widget.
    ThemeFollower(QWidget *widget, std::function<void()> apply)
        : QObject(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        m_apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the application's change counts: apply sets the widget's own palette, and answering
        // the PaletteChange this sends would call it again without end.
        if (event->type() == QEvent::ApplicationPaletteChange)
            m_apply();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_apply;
};

} // namespace

double contrast(const QColor &a, const QColor &b)
{
    // The order of the two colours does not matter. Black gives 0.05 below the line, never zero:
    // with white, 1.05 / 0.05 = 21.
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &wanted, const QColor &background)
{
    if (contrast(wanted, background) >= ReadableContrast)
        return wanted;
    // Around 0.18 black and white contrast about equally, some 4.6 to 1, so the end chosen is
    // readable on any background.
    const QColor towards = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // Steps of 5 %, stopping at the first that reads well, keep the result close to the colour
    // wanted.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(
            static_cast<float>(wanted.redF() + (towards.redF() - wanted.redF()) * t),
            static_cast<float>(wanted.greenF() + (towards.greenF() - wanted.greenF()) * t),
            static_cast<float>(wanted.blueF() + (towards.blueF() - wanted.blueF()) * t));
        if (contrast(mixed, background) >= ReadableContrast)
            return mixed;
    }
    return towards;
}

void fixColours(QWidget *widget, QPalette::ColorRole background, const QColor &fill,
    QPalette::ColorRole text, const QColor &ink)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : groups()) {
        palette.setColor(group, background, fill);
        palette.setColor(group, text, ink);
    }
    widget->setPalette(palette);
}

void useToolTipColours(
    QWidget *widget, QPalette::ColorRole background, QPalette::ColorRole text, const QColor &ink)
{
    new ThemeFollower(widget, [widget, background, text, ink] {
        const QPalette theme = QApplication::palette();
        const QColor fill = theme.color(QPalette::Inactive, QPalette::ToolTipBase);
        // A default QColor is invalid and means that no colour was given.
        const QColor letters = ink.isValid()
            ? readableOn(ink, fill)
            : theme.color(QPalette::Inactive, QPalette::ToolTipText);
        fixColours(widget, background, fill, text, letters);
    });
}

void useReadableText(QWidget *widget, QPalette::ColorRole text, const QColor &ink)
{
    new ThemeFollower(widget, [widget, text, ink] {
        // The background comes from the application's palette, which has already changed, not from
        // the widget's.
        const QColor behind
            = QApplication::palette(widget).color(QPalette::Active, widget->backgroundRole());
        // Starting from the widget's palette keeps its other roles.
        QPalette palette = widget->palette();
        for (const QPalette::ColorGroup group : groups())
            palette.setColor(group, text, readableOn(ink, behind));
        widget->setPalette(palette);
    });
}

} // namespace widgets
