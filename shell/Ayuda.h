// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: the guide in Spanish, bundled with the program, which F1 shows from any of
// its windows.
#pragma once

#include <QDialog>

#include <memory>

class QTextBrowser;

namespace Ui {
class TFormAyuda;
}

class TFormAyuda final : public QDialog {
    Q_OBJECT

public:
    explicit TFormAyuda(QWidget *parent = nullptr);
    ~TFormAyuda() override;

    // From now on and while owner lives, F1 in any window of the program shows the guide over
    // that window; over a modal one (the wizard, a dialog, a message box) modal to it, so that
    // it can be read and closed there.
    static void installF1(QObject *owner);
    // Shows the one help window over window, moving it there when it is open over another.
    static TFormAyuda *showOver(QWidget *window);
    // The help window, or nullptr while F1 has not been pressed (or its window has closed).
    [[nodiscard]] static TFormAyuda *current();

    [[nodiscard]] QTextBrowser *browser() const;

private:
    void connectSignals();

    std::unique_ptr<Ui::TFormAyuda> m_ui;
};
