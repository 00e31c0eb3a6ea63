// The application object: the last net for errors that escape an event handler, the command
// line, and the connection settings it selects.
#pragma once

#include "store/ConexionBD.h"

#include <QApplication>
#include <QStringList>

namespace shell {

// --help or --version has been answered; the program ends with status.
struct CommandLineDone {
    int status = 0;
};

// Files named by --importar: offered for import once the main window is up.
struct ImportRequest {
    QStringList files;
    char separator = 0; // --separador; 0 finds it from each file
};

class Application final : public QApplication {
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // SABELOT_AUTOMATION_IDS=1: every widget reports its objectName as its accessible
    // description, so that test robots can find it; without it descriptions are for people.
    [[nodiscard]] bool automationIds() const { return m_automationIds; }

    // --database PATH (or SABELOT_DATABASE) plays on that SQLite file; --settings PATH reads
    // another settings file; --importar FILE... fills import. Throws CommandLineDone after
    // --help and --version.
    [[nodiscard]] static store::ConnectionSettings connectionSettings(
        const QStringList &arguments, ImportRequest *import = nullptr);
    // Whether the command line asks for a catalogue command (import, export), --help or
    // --version, which are answered without any window.
    [[nodiscard]] static bool wantsCommand(int argc, char **argv);

private:
    bool m_automationIds = false;
};

} // namespace shell
