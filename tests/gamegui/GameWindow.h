// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// For tests that play in the game window: three players on two questions, the controls by
// name, what they show, and clicks on the option buttons.
#pragma once

#include "game/UnidadJugar.h"
#include "store/connection/ConexionBD.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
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

// The lines of a box that its edges cut through, as "line N: top..bottom in H"; empty when every
// line is either shown whole or not at all.
inline QStringList cutLines(QPlainTextEdit *box)
{
    QStringList cut;
    const int shownHeight = box->viewport()->height();
    const int ink = QFontMetrics(box->font()).height();
    QTextDocument *document = box->document();
    int number = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        document->documentLayout()->blockBoundingRect(block); // lays the block out
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i, ++number) {
            // A position inside the line: its first one may be read as the end of the line
            // before.
            const QTextLine line = layout->lineAt(i);
            QTextCursor cursor(document);
            cursor.setPosition(
                block.position() + line.textStart() + (line.textLength() > 0 ? 1 : 0));
            const int top = box->cursorRect(cursor).top();
            const int bottom = top + ink; // one past the line's last row
            const bool whole = top >= 0 && bottom <= shownHeight;
            const bool hidden = bottom <= 0 || top >= shownHeight;
            if (!whole && !hidden)
                cut << QStringLiteral("line %1: %2..%3 in %4")
                           .arg(number)
                           .arg(top)
                           .arg(bottom)
                           .arg(shownHeight);
        }
    }
    return cut;
}

// Whether every line of a box's text is shown at once.
inline bool shownWhole(QPlainTextEdit *box) { return box->verticalScrollBar()->maximum() == 0; }

} // namespace gametest
