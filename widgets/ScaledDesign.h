// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A window drawn at its designed layout, larger as it grows: every control keeps its designed
// place times the scale (the smaller of the width's and the height's growth, never below 1),
// the fonts kept here and the marks of the radio buttons kept here grow with it, and the room
// left over in one direction goes to the controls that stretch or move with that edge, as at
// the designed size. A Qt layout shares room out but keeps its controls' fonts; this keeps the
// picture and only makes it larger.
#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>

#include <utility>

class QProxyStyle;
class QRadioButton;
class QWidget;

namespace widgets {

class ScaledDesign final {
public:
    // designed is the window's size as designed.
    explicit ScaledDesign(QSize designed);
    ~ScaledDesign();
    ScaledDesign(const ScaledDesign &) = delete;
    ScaledDesign &operator=(const ScaledDesign &) = delete;

    enum Follow {
        Fixed = 0,
        GrowsRight = 1,
        GrowsDown = 2,
        MovesDown = 4,
        MovesRight = 8,
    };
    // The widget's place now is its designed place; follow says how it takes the room left over.
    void anchor(QWidget *widget, int follow);
    // The widget's font now is its designed font.
    void keepFont(QWidget *widget);
    // The round marks of these buttons grow too; their style becomes one owned by owner.
    void scaleMarks(QWidget *owner, const QList<QRadioButton *> &buttons);

    // Places every control for a window of size whose width at the designed scale is
    // naturalWidth (the designed width, or more when a text needed the room); true when the
    // scale changed.
    bool place(QSize size, double naturalWidth);
    [[nodiscard]] double scale() const { return m_scale; }
    // Where the widget was last placed.
    [[nodiscard]] QRect placed(const QWidget *widget) const;
    // Where the widget stands at the designed size.
    [[nodiscard]] QRect designed(const QWidget *widget) const;

private:
    void applyScale();

    struct Anchored {
        QWidget *widget;
        QRect designed;
        int follow;
        QRect placed;
    };
    QSize m_designed;
    double m_scale = 1.0;
    QList<Anchored> m_anchored;
    QList<std::pair<QWidget *, QFont>> m_fonts;
    QWidget *m_marksOwner = nullptr;
    QList<QRadioButton *> m_marked;
    // Made the first time the window grows.
    QProxyStyle *m_marks = nullptr;
};

} // namespace widgets
