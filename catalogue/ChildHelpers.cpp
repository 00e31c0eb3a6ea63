// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildHelpers.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace catalogue {

namespace {

// Gives child windows shared behaviour for their buttons, focus and context menus. windowCommands
// binds buttons to actions and passes each through hideToolTip, which installs this event filter,
// and keepDesignedWidth. focusNextWithin walks the focus chain inside one window, and
// whenUserLeaves relies on userMovedFocus to tell a user's move from other focus changes. The
// functions keep no state of their own: what must last is held by the Qt objects and connections
// they create.
class ToolTipEater final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The filter is a child of the button, so it is destroyed with it.
void hideToolTip(QWidget *button) { button->installEventFilter(new ToolTipEater(button)); }

void keepDesignedWidth(QToolButton *button)
{
    // Read first, because setFixedWidth overwrites the minimum width. The caption must already be
    // set, as it is measured here.
    const int designed = button->minimumWidth();
    const QStyle *style = button->style();
    const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text());
    // With a minimum of 80 and a margin of 3, a caption 76 wide needs 82 and the button is left
    // free to grow; one 60 wide needs 66 and the width is fixed at 80.
    if (caption + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) > designed)
        return; // the button grows to show it whole
    button->setFixedWidth(designed);
    // The picture is decoration: where it and the caption do not both fit inside the button's
    // frame (the style puts 4 pixels between them), the caption alone shows, whole.
    const int inside
        = designed - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    // With a width of 80 and a frame of 2, 76 pixels are left inside. A 16-pixel icon and a
    // caption of 60 need 80, so the icon goes; with a caption of 55 they need 75 and both stay.
    if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon
        && button->iconSize().width() + 4 + caption > inside)
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

bool focusNextWithin(QWidget *window, bool next)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || !window->isAncestorOf(start))
        return false;
    // The focus chain is a ring through the whole top-level window, so the walk ends when it is
    // back at the start. False then lets the caller fall back on its default.
    for (QWidget *w = start;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            return false;
        // A control with a focus proxy is passed over, since it would hand the focus on to another
        // widget. The mask accepts StrongFocus, which includes the Tab bit, but not ClickFocus.
        if (window->isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void routeContextMenus(
    QWidget *window, QMenu *popup, const QList<QWidget *> &keepOwn, const QList<QAction *> &extra)
{
    // The menu is not owned here and may be destroyed before the window; the guarded pointer then
    // turns a right click into nothing.
    QPointer<QMenu> menu = popup;
    // The children are listed once, at this call, so controls created later are not routed. Call
    // this after the window is fully built.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (w->isWindow() && w != window)
            continue; // menus and drop-downs
        bool own = false;
        for (const QWidget *keep : keepOwn)
            own = own || keep == w || keep->isAncestorOf(w);
        if (own)
            continue;
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            w, &QWidget::customContextMenuRequested, window, [w, window, menu, extra](QPoint at) {
                if (!menu)
                    return;
                // A scroll area reports the place in its viewport.
                const auto *area = qobject_cast<QAbstractScrollArea *>(w);
                const QPoint where = area ? area->viewport()->mapToGlobal(at) : w->mapToGlobal(at);
                // The window's own commands at the end, while the menu shows for it.
                if (!extra.isEmpty()) {
                    // Menus do not show their actions' tool tips by default, and an extra command
                    // may explain itself in one.
                    menu->setToolTipsVisible(true);
                    QAction *separator = menu->addSeparator();
                    menu->addActions(extra);
                    // popup returns at once, so the extras are taken out when the menu hides. The
                    // connection serves a single showing; otherwise the clean-ups would pile up
                    // with each right click.
                    QObject::connect(
                        menu, &QMenu::aboutToHide, menu,
                        [menu, separator, extra] {
                            // Once the chosen command has run.
                            QTimer::singleShot(0, menu, [menu, separator, extra] {
                                for (QAction *action : extra)
                                    menu->removeAction(action);
                                menu->removeAction(separator);
                                delete separator;
                            });
                        },
                        Qt::SingleShotConnection);
                }
                menu->popup(where);
            });
    }
}

bool userMovedFocus(int reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::MouseFocusReason;
}

QMenu *windowCommands(QWidget *window, const QString &title, const QString &objectName,
    const QList<std::pair<QToolButton *, QAction *>> &commands)
{
    auto *menu = new QMenu(title, window);
    menu->setObjectName(objectName);
    for (const auto &[button, action] : commands) {
        // Comes first because it gives the button the action's text, which keepDesignedWidth then
        // measures.
        button->setDefaultAction(action);
        hideToolTip(button);
        keepDesignedWidth(button);
        // The separator goes before the last pair's action, so the order of the list matters: the
        // closing command belongs at the end.
        if (action == commands.constLast().second)
            menu->addSeparator();
        menu->addAction(action);
    }
    return menu;
}

void whenUserLeaves(QWidget *window, QEvent *event, const std::function<void()> &ask)
{
    if (event->type() != QEvent::FocusOut)
        return;
    QWidget *now = QApplication::focusWidget();
    if (!userMovedFocus(static_cast<QFocusEvent *>(event)->reason()) || !window->isActiveWindow()
        || !now || !window->isAncestorOf(now))
        return;
    // Queued, so ask runs after the focus event has been fully handled. With window as the
    // context, the call is dropped if the window is destroyed meanwhile.
    QMetaObject::invokeMethod(
        window,
        [window, ask] {
            if (window->isVisible())
                ask();
        },
        Qt::QueuedConnection);
}

} // namespace catalogue
