// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmptyAreaHint.h"

#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>

namespace shell {

// A child of the viewport that goes first when the viewport goes, before any child window: the
// windows removed while the area is being destroyed are none of its business.
EmptyAreaHint::EmptyAreaHint(QMdiArea *area, QString text)
    : QObject(area->viewport())
    , m_area(area)
    , m_text(std::move(text))
    , m_plain(area->background())
{
    area->viewport()->installEventFilter(this);
    refresh();
}

bool EmptyAreaHint::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildPolished:
        // A window that closes is hidden first and deleted later: its hiding counts.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child()))
            sub->installEventFilter(this);
        refresh();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::ChildRemoved:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        refresh();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void EmptyAreaHint::refresh()
{
    QWidget *viewport = m_area->viewport();
    // A window being removed has already left the viewport's children.
    bool empty = true;
    for (const QObject *child : viewport->children()) {
        const auto *sub = qobject_cast<const QMdiSubWindow *>(child);
        if (sub && !sub->isHidden()) {
            empty = false;
            break;
        }
    }
    const QSize size = viewport->size();
    if (empty == m_shown && (!empty || size == m_drawnFor))
        return;
    m_shown = empty;
    if (!empty || size.isEmpty()) {
        m_drawnFor = QSize();
        m_area->setBackground(m_plain);
        return;
    }
    // The brush's picture is laid from the viewport's corner, so it is drawn at its size.
    const qreal ratio = viewport->devicePixelRatioF();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(m_plain.color());
    QPainter painter(&picture);
    QFont font = m_area->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.5);
    else
        font.setPixelSize(font.pixelSize() * 3 / 2);
    painter.setFont(font);
    painter.setPen(m_area->palette().color(QPalette::Light));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    painter.end();
    m_drawnFor = size;
    m_area->setBackground(QBrush(picture));
}

} // namespace shell
