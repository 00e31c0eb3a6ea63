#include "ErrorBox.h"

#include "store/ConexionBD.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QMessageBox>

namespace widgets {

namespace {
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
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString messageOf(const std::exception &error)
{
    if (const auto *storeError = dynamic_cast<const store::StoreError *>(&error))
        return storeError->message();
    return QString::fromUtf8(error.what());
}

void showErrorBox(const std::exception &error) { showErrorBox(messageOf(error)); }

void showErrorBox(const QString &message)
{
    try {
        QMessageBox box(QMessageBox::Critical, applicationTitle(), boxText(message),
            QMessageBox::Ok, QApplication::activeWindow());
        box.setObjectName(QStringLiteral("ErrorBox"));
        box.exec();
    } catch (...) {
        // Nothing is left to report a failure of the error box itself to.
    }
}

} // namespace widgets

namespace widgets {

void showNotice(const QString &message)
{
    QMessageBox box(QMessageBox::Information, applicationTitle(), boxText(message), QMessageBox::Ok,
        QApplication::activeWindow());
    box.setObjectName(QStringLiteral("NoticeBox"));
    box.exec();
}

} // namespace widgets
