// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// For tests that play in the game window: three players on two questions, the controls by
// name, what they show, and clicks on the option buttons.
#pragma once

#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

namespace gametest {

// Three active players (one more sits out) and two questions: Q1 is answered by A, Q2 by C.
struct Fixture {
    testsupport::TestDatabase db;
    qint64 p1 = db.addPlayer(QStringLiteral("P1"), true, 100);
    qint64 off = db.addPlayer(QStringLiteral("Fuera"), false, 5);
    qint64 p2 = db.addPlayer(QStringLiteral("P2"), true, QVariant());
    qint64 p3 = db.addPlayer(QStringLiteral("P3"), true, 0);
    store::ConexionBD connection { db.settings() };

    Fixture()
    {
        db.addQuestion(QStringLiteral("Q1: ¿cuánto es uno?"), QStringLiteral("uno"),
            QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres"),
            QStringLiteral("T"), QStringLiteral("Grupo 3"));
        db.addQuestion(QStringLiteral("Q2: ¿cuánto es seis?"), QStringLiteral("seis"),
            QStringLiteral("cuatro"), QStringLiteral("cinco"), QStringLiteral("seis"),
            QStringLiteral("T"), QStringLiteral("Grupo 3"));
        db.addQuestion(QStringLiteral("de otro grupo"), QStringLiteral("x"), QStringLiteral("x"),
            QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("T"),
            QStringLiteral("Grupo 4"));
        connection.open();
    }
    ~Fixture() { qDeleteAll(testsupport::topLevelWindows<TFormJugar>()); }

    // A game window shown and exposed, as the wizard opens it.
    TFormJugar *play(const QString &grupo = QStringLiteral("Grupo 3"))
    {
        auto *window = new TFormJugar(connection, grupo);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the game window was not exposed");
        return window;
    }

    [[nodiscard]] QList<QVariantList> scores() const
    {
        // -1 stands for a score never stored.
        return db.rows(QStringLiteral("select coalesce(Puntuacion, -1) from jugador order by Id"));
    }
};

template <typename T> T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline QString label(QWidget *window, const char *name)
{
    return child<QLabel>(window, name)->text();
}

inline QString box(QWidget *window, const char *name)
{
    return child<QPlainTextEdit>(window, name)->toPlainText();
}

inline QRadioButton *option(QWidget *window, QChar letter)
{
    const QByteArray name = QByteArray("O") + letter.toLatin1();
    return child<QRadioButton>(window, name.constData());
}

inline void clickOption(QWidget *window, QChar letter)
{
    QRadioButton *button = option(window, letter);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

inline bool anyMarked(QWidget *window)
{
    return option(window, QLatin1Char('A'))->isChecked()
        || option(window, QLatin1Char('B'))->isChecked()
        || option(window, QLatin1Char('C'))->isChecked();
}

} // namespace gametest
