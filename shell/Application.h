// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the program's names and Spanish texts, and the last net for errors
// that escape an event handler.
#pragma once

#include <QApplication>

namespace shell {

class Application final : public QApplication {
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // SABELOT_AUTOMATION_IDS=1: every widget reports its objectName as its accessible
    // description, so that test robots can find it; without it descriptions are for people.
    [[nodiscard]] bool automationIds() const { return m_automationIds; }

private:
    bool m_automationIds = false;
};

} // namespace shell
