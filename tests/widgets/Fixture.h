// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A real SQLite database with the program's datasets opened on it, and a shown window to put
// the controls under test into.
#pragma once

#include "store/operations/Database.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace widgettests {

class Fixture final {
public:
    Fixture()
        : data(std::make_unique<store::Database>(db.settings()))
    {
        window.setObjectName(QStringLiteral("TestWindow"));
        window.resize(640, 480);
        new QVBoxLayout(&window);
    }

    // Opens the tables (after the rows are added), shows the window and gives it the focus.
    void open()
    {
        data->open();
        show();
    }

    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    template <typename W> W *add(W *widget)
    {
        window.layout()->addWidget(widget);
        return widget;
    }

    [[nodiscard]] QString playerName(qint64 id) const
    {
        return db.scalar(QStringLiteral("select Jugador from jugador where Id = ?"), { id })
            .toString();
    }
    [[nodiscard]] int players() const
    {
        return db.scalar(QStringLiteral("select count(*) from jugador")).toInt();
    }

    testsupport::TestDatabase db;
    std::unique_ptr<store::Database> data;
    QWidget window;
};

} // namespace widgettests
