// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBox.h"

#include "store/connection/ConexionBD.h"
#include "store/connection/StoreError.h"

#include <QApplication>

namespace widgets {

namespace {
// Holds the title for both the setter and the getter; being a local static, it exists from the
// first call on, whatever the start-up order.
QString &title()
{
    static QString value = QStringLiteral("Norvalex Sabelot");
    return value;
}
} // namespace

void setApplicationTitle(const QString &newTitle) { title() = newTitle; }

QString applicationTitle() { return title(); }

QString boxText(const QString &message)
{
    // "Error 5" gains a stop because "5" sorts after "."; "Listo!" and a text already ending in
    // "." stay as they are. The empty check comes first because back() needs a character.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString messageOf(const std::exception &error)
{
    // The cast finds a store error even when it was caught as a plain std::exception; other texts
    // are read as UTF-8.
    if (const auto *storeError = dynamic_cast<const store::StoreError *>(&error))
        return storeError->message();
    return QString::fromUtf8(error.what());
}

void showErrorBox(const std::exception &error) { showErrorBox(messageOf(error)); }

void showErrorBox(const QString &message)
{
    // guarded() is noexcept and calls this from its catch blocks, so an exception leaving here
    // would end the program.
    try {
        (void)showBox(QMessageBox::Critical, applicationTitle(), boxText(message), QMessageBox::Ok,
            QMessageBox::Ok, nullptr, QStringLiteral("ErrorBox"));
    } catch (...) {
        // Nothing is left to report a failure of the error box itself to.
    }
}

void showNotice(const QString &message)
{
    (void)showBox(QMessageBox::Information, applicationTitle(), boxText(message), QMessageBox::Ok,
        QMessageBox::Ok, nullptr, QStringLiteral("NoticeBox"));
}

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &caption,
    const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton byDefault, QWidget *parent, const QString &objectName)
{
    QMessageBox box(icon, caption, text, buttons, parent ? parent : QApplication::activeWindow());
    box.setObjectName(objectName);
    box.setDefaultButton(byDefault);
    // exec() runs its own event loop, so timers and signals still arrive while the caller waits.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool askYesNo(QWidget *parent, const QString &caption, const QString &question,
    QMessageBox::StandardButton byDefault, const QString &objectName)
{
    return showBox(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No,
               byDefault, parent, objectName)
        == QMessageBox::Yes;
}

// False covers both No and closing the box, so a caller cannot tell them apart.
bool askSaveData(QWidget *parent)
{
    return askYesNo(parent, QStringLiteral("Validar datos..."),
        QStringLiteral("¿Desea guardar los datos?"), QMessageBox::Yes,
        QStringLiteral("ValidarDatos"));
}

} // namespace widgets
