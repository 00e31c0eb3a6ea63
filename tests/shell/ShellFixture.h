// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a fresh test database, built as the program builds it at start-up.
#pragma once

#include "shell/MenuPrincipal.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>

namespace shelltest {

struct Frame {
    testsupport::TestDatabase db;
    std::unique_ptr<TFormPrincipal> principal;

    // Build the window; before() runs on the database first (to drop a table, add rows...).
    explicit Frame(const std::function<void(testsupport::TestDatabase &)> &before)
    {
        before(db);
        start();
    }
    Frame() { start(); }
    ~Frame()
    {
        if (principal)
            principal->close();
        principal.reset();
    }

    [[nodiscard]] QAction *action(const char *name) const
    {
        return principal->findChild<QAction *>(QString::fromLatin1(name));
    }
    // Clicks the toolbar button of an action.
    void click(const char *name) const
    {
        QWidget *button = principal->toolBar()->widgetForAction(action(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    [[nodiscard]] QList<QMdiSubWindow *> children() const
    {
        return principal->clientArea()->subWindowList();
    }
    [[nodiscard]] QMdiSubWindow *child(const QString &objectName) const
    {
        for (QMdiSubWindow *sub : children())
            if (sub->widget() && sub->widget()->objectName() == objectName)
                return sub;
        return nullptr;
    }
    [[nodiscard]] QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction *item : principal->menuBar()->actions())
            if (item->isVisible())
                titles << item->text();
        return titles;
    }

private:
    void start()
    {
        principal = std::make_unique<TFormPrincipal>(db.settings());
        principal->showMaximized();
        principal->FormCreate();
        principal->createDialogs();
        QApplication::setActiveWindow(principal.get());
        QVERIFY(QTest::qWaitForWindowExposed(principal.get()));
    }
};

} // namespace shelltest
