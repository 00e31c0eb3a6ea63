// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's boxes. Its one error handler: every event handler's body runs through
// guarded(), which shows what went wrong in a box captioned with the application title, and
// carries on. And every other box it shows, questions included, through the one showBox().
#pragma once

#include "store/connection/StoreError.h"

#include <QMessageBox>
#include <QString>

#include <exception>
#include <stdexcept>
#include <utility>

class QWidget;

namespace widgets {

// "Norvalex Sabelot"; set once at start-up.
void setApplicationTitle(const QString &title);
[[nodiscard]] QString applicationTitle();

// The message as the box shows it: a full stop is added when the last character sorts after ".".
[[nodiscard]] QString boxText(const QString &message);
// The text of an exception of the store (Unicode) or of any other std::exception.
[[nodiscard]] QString messageOf(const std::exception &error);

// Critical icon, OK button, application title as caption, owned by the application.
void showErrorBox(const std::exception &error);
void showErrorBox(const QString &message);
// Something the user must know once, which is no error: information icon, OK button.
void showNotice(const QString &message);

// A modal box, named objectName, over parent's window (the active window when parent is
// nullptr); returns the button that answered it.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &caption,
    const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton byDefault, QWidget *parent, const QString &objectName);
// A question with a question icon, Yes and No; true on Yes.
[[nodiscard]] bool askYesNo(QWidget *parent, const QString &caption, const QString &question,
    QMessageBox::StandardButton byDefault = QMessageBox::Yes,
    const QString &objectName = QStringLiteral("Confirmar"));
// "¿Desea guardar los datos?" under "Validar datos...", Yes by default; true on Yes.
[[nodiscard]] bool askSaveData(QWidget *parent);

template <typename Body> bool guarded(Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const store::Abort &) {
        // Given up on purpose: the user has already been asked.
    } catch (const std::exception &error) {
        showErrorBox(error);
    } catch (...) {
        showErrorBox(QStringLiteral("Error desconocido"));
    }
    return false;
}

} // namespace widgets
