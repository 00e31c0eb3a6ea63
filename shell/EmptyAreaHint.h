// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The quiet line that the main window's client area shows while no child window is open.
#pragma once

#include <QBrush>
#include <QObject>
#include <QSize>
#include <QString>

class QMdiArea;

namespace shell {

// Draws text in the middle of the area's background while the area holds no child window; the
// first child window takes it away, and it comes back when the last one closes.
class EmptyAreaHint final : public QObject {
public:
    EmptyAreaHint(QMdiArea *area, QString text);

    [[nodiscard]] bool shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QMdiArea *m_area;
    QString m_text;
    QBrush m_plain;
    bool m_shown = false;
    QSize m_drawnFor;
};

} // namespace shell
