// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

namespace {

// Modal windows are answered from inside the nested event loop that their exec() runs: the timer
// of a ModalAnswer keeps firing there, and each poll looks for the active modal window, records
// what it shows and hands it to the next queued handler. The functions that return a ModalAnswer
// only fill its queue, so the caller must hold the pointer while a window may open; once it is
// destroyed, nothing answers. Apart from that, one helper saves a picture of a widget and another
// points the environment at an empty home.
constexpr int PollMs = 20;

void closeModal(QWidget *modal)
{
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

ModalAnswer::ModalAnswer()
{
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswer::poll);
    m_timer.start();
}

ModalAnswer::~ModalAnswer() = default;

ModalAnswer &ModalAnswer::thenClick(QMessageBox::StandardButton button)
{
    return thenCall([button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QAbstractButton *target = box ? box->button(button) : nullptr;
        if (!target) {
            qWarning("ModalAnswer: the modal window has no such button; closing it");
            closeModal(modal);
            return;
        }
        target->click();
    });
}

ModalAnswer &ModalAnswer::thenCall(Handler handler)
{
    m_answers << std::move(handler);
    return *this;
}

void ModalAnswer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A window can still be the active modal one after its answer, so the last one answered is
    // skipped and does not use up the next answer. m_answered is a QPointer and turns null when
    // that window is destroyed, so a new box at the same address still counts as new.
    if (!modal || !modal->isVisible() || modal == m_answered)
        return;
    m_answered = modal;
    ModalSeen seen;
    seen.className = QString::fromLatin1(modal->metaObject()->className());
    seen.objectName = modal->objectName();
    seen.title = modal->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
    }
    m_seen << seen;
    if (m_next < m_answers.size()) {
        // The handler is copied out and m_next advanced before the call, since a handler may
        // itself arm more answers and so move the list's storage.
        const Handler handler = m_answers[m_next++];
        handler(modal);
    } else {
        closeModal(modal);
    }
}

bool ModalAnswer::wait(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // With no answer armed, done() is true from the start and this returns at once, without
    // processing events.
    while (!done() && !deadline.hasExpired())
        QTest::qWait(PollMs);
    return done();
}

std::unique_ptr<ModalAnswer> answerBox(QMessageBox::StandardButton button)
{
    auto answer = std::make_unique<ModalAnswer>();
    answer->thenClick(button);
    return answer;
}

std::unique_ptr<ModalAnswer> answerBoxes(const QList<QMessageBox::StandardButton> &buttons)
{
    auto answer = std::make_unique<ModalAnswer>();
    for (const QMessageBox::StandardButton button : buttons)
        answer->thenClick(button);
    return answer;
}

std::unique_ptr<ModalAnswer> onNextModal(ModalAnswer::Handler handler)
{
    auto answer = std::make_unique<ModalAnswer>();
    answer->thenCall(std::move(handler));
    return answer;
}

std::unique_ptr<ModalAnswer> noModalExpected() { return std::make_unique<ModalAnswer>(); }

void grabToPng(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("SABELOT_SCREENSHOTS_DIR");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        qWarning("grabToPng: cannot write %s", qPrintable(path));
}

void becomeNewUser(const QTemporaryDir &home)
{
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qunsetenv("SABELOT_DATABASE");
}

} // namespace testsupport
