// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of windows: answering the modal boxes a click opens (their exec() blocks,
// so the answer is armed before the click), and saving pictures of windows for the manual.
#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QTemporaryDir;
class QWidget;

namespace testsupport {

// What a modal box showed before it was answered.
struct ModalSeen {
    QString className; // "QMessageBox", or the dialog's class
    QString objectName;
    QString title;
    QString text; // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Watches for modal windows every 20 ms while it lives. Each modal box that appears is recorded
// and answered in turn by the next of the armed answers (a standard button for a message box,
// or a callback for any modal window); a box that appears after the answers are used up is
// recorded and closed (Escape/reject), so that a test never hangs and can tell it appeared.
class ModalAnswer final : public QObject {
public:
    using Handler = std::function<void(QWidget *modal)>;

    ModalAnswer();
    ~ModalAnswer() override;

    // Answers to give, in order.
    ModalAnswer &thenClick(QMessageBox::StandardButton button);
    ModalAnswer &thenCall(Handler handler);

    [[nodiscard]] const QList<ModalSeen> &seen() const { return m_seen; }
    [[nodiscard]] int count() const { return static_cast<int>(m_seen.size()); }
    // The last box seen; an empty record when none was.
    [[nodiscard]] ModalSeen last() const { return m_seen.isEmpty() ? ModalSeen {} : m_seen.last(); }
    // Whether every armed answer has been given.
    [[nodiscard]] bool done() const { return m_next >= m_answers.size(); }
    // Processes events until every armed answer is given or timeoutMs pass; true when done.
    bool wait(int timeoutMs = 5000);

private:
    void poll();

    QList<Handler> m_answers;
    qsizetype m_next = 0;
    QList<ModalSeen> m_seen;
    QPointer<QWidget> m_answered;
    QTimer m_timer;
};

// Arm before the action: the next message box is answered with button.
[[nodiscard]] std::unique_ptr<ModalAnswer> answerBox(QMessageBox::StandardButton button);
// A chain of boxes, answered in order (No, then No...).
[[nodiscard]] std::unique_ptr<ModalAnswer> answerBoxes(
    const QList<QMessageBox::StandardButton> &buttons);
// The next modal window of any kind is handed to handler, which must close it.
[[nodiscard]] std::unique_ptr<ModalAnswer> onNextModal(ModalAnswer::Handler handler);
// Expects no box: any that appears is recorded (seen()) and closed.
[[nodiscard]] std::unique_ptr<ModalAnswer> noModalExpected();

// Writes <SABELOT_SCREENSHOTS_DIR>/<name>.png when that variable is set; nothing otherwise.
void grabToPng(QWidget *widget, const QString &name);

// The top-level windows of class T, in the order Qt lists them.
template <typename T> [[nodiscard]] QList<T *> topLevelWindows()
{
    QList<T *> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *wanted = qobject_cast<T *>(window))
            found << wanted;
    }
    return found;
}

// The first shown top-level window of class T; null when none is shown.
template <typename T> [[nodiscard]] T *shownWindow()
{
    for (T *window : topLevelWindows<T>()) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

// A user with nothing yet: the data and settings folders lie in the empty home, and no database
// is named in the environment. Called before the application object is made.
void becomeNewUser(const QTemporaryDir &home);

} // namespace testsupport
