// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A real SQLite database with the program's tables open, and a frame with a child-window area
// and a popup menu, into which the catalogue windows are put as the main window puts them.
#pragma once

#include "store/operations/Database.h"
#include "support/Gui.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace cataloguetests {

// Types text as key presses, accented letters included (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Answers the message boxes that appear from now on, in order, and leaves alone the modal window
// already open when it was armed (the dialog under test). Boxes beyond the answers are closed.
class BoxAnswers final : public QObject {
public:
    explicit BoxAnswers(QList<QMessageBox::StandardButton> buttons)
        : m_buttons(std::move(buttons))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswers::poll);
        m_timer.start(20);
    }

    [[nodiscard]] const QList<testsupport::ModalSeen> &seen() const { return m_seen; }
    [[nodiscard]] bool done() const { return m_seen.size() >= m_buttons.size(); }
    // Processes events until every answer is given (at most 5 s); true when done.
    bool wait()
    {
        for (int i = 0; i < 250 && !done(); ++i)
            QTest::qWait(20);
        return done();
    }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_answered)
            return;
        m_answered = box;
        m_seen << testsupport::ModalSeen { QString::fromLatin1(box->metaObject()->className()),
            box->objectName(), box->windowTitle(), box->text(), box->icon() };
        const qsizetype next = m_seen.size() - 1;
        QAbstractButton *target = next < m_buttons.size() ? box->button(m_buttons[next]) : nullptr;
        if (target)
            target->click();
        else
            box->reject();
    }

    QList<QMessageBox::StandardButton> m_buttons;
    QList<testsupport::ModalSeen> m_seen;
    QPointer<QMessageBox> m_answered;
    QTimer m_timer;
};

class Fixture final {
public:
    Fixture()
        : data(std::make_unique<store::Database>(db.settings()))
    {
        frame.setObjectName(QStringLiteral("FramePrueba"));
        frame.resize(900, 700);
        area = new QMdiArea(&frame);
        frame.setCentralWidget(area);
        popup = new QMenu(&frame);
        popup->setObjectName(QStringLiteral("PopupMenu1"));
        popup->addAction(QStringLiteral("Temas"));
    }

    // Opens the tables (after the rows are added) and shows the frame with the focus.
    void open()
    {
        data->open();
        frame.show();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
    }

    // Puts a child window into the frame, at its design size, and activates it.
    template <typename W> W *addChild(W *child)
    {
        QMdiSubWindow *sub = area->addSubWindow(child);
        sub->resize(sub->sizeHint());
        sub->show();
        area->setActiveSubWindow(sub);
        QApplication::processEvents();
        return child;
    }

    [[nodiscard]] QVariant scalar(const QString &sql, const QVariantList &values = {}) const
    {
        return db.scalar(sql, values);
    }

    testsupport::TestDatabase db;
    std::unique_ptr<store::Database> data;
    QMainWindow frame;
    QMdiArea *area = nullptr;
    QMenu *popup = nullptr;
};

// The command buttons keep their designed widths wherever the caption fits in them (the caption
// in the button's font and the style's button margin on each side); where it does not, the
// button grows to show it whole, and the test says so.
inline void checkButtonWidths(QWidget *window, const QList<std::pair<const char *, int>> &designed)
{
    for (const auto &[name, width] : designed) {
        auto *button = window->findChild<QToolButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text())
            + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        if (needed <= width) {
            QVERIFY2(button->width() == width,
                qPrintable(QStringLiteral("%1: %2 wide, designed %3, the caption needs %4")
                               .arg(QLatin1String(name))
                               .arg(button->width())
                               .arg(width)
                               .arg(needed)));
        } else {
            qInfo(
                "%s: the caption \"%s\" needs %d pixels, more than the designed %d; the button is "
                "%d wide",
                name, qUtf8Printable(button->text()), needed, width, button->width());
            QVERIFY2(button->width() >= needed, name);
        }
    }
}

} // namespace cataloguetests
