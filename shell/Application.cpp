// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "CommandLine.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"

#include <QIcon>
#include <QWidget>

namespace shell {

// Sets up the application object and takes part in event delivery. The names and translator come
// first, then the icon, the fonts and the automation switch, which is read from the environment
// once. notify uses that switch to copy an object name into an empty accessible description, then
// runs Qt's own delivery inside widgets::guarded.
Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    prepareApplication(*this);
    setDesktopFileName(QStringLiteral("es.norvalex.Sabelot"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/sabelot.svg")));
    // The windows were drawn for Windows' fonts.
    widgets::installFontFallbacks();
    m_automationIds = qEnvironmentVariable("SABELOT_AUTOMATION_IDS") == QLatin1String("1");
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (m_automationIds && receiver->isWidgetType()
        && (event->type() == QEvent::Polish || event->type() == QEvent::Show)) {
        auto *widget = static_cast<QWidget *>(receiver);
        if (widget->accessibleDescription().isEmpty() && !widget->objectName().isEmpty())
            widget->setAccessibleDescription(widget->objectName());
    }
    // If delivery throws, the assignment below is not reached and the event counts as not handled.
    bool handled = false;
    widgets::guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace shell
