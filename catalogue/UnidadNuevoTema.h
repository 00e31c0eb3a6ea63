// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The topic dialog: edits the topics table's current row, new or existing, and ends by storing
// the row or by discarding the changes.
#pragma once

#include <QDialog>

#include <memory>

namespace store {
class Database;
}

namespace Ui {
class TFormNuevoTema;
}

class TFormNuevoTema final : public QDialog {
    Q_OBJECT

public:
    explicit TFormNuevoTema(store::Database &datos, QWidget *parent = nullptr);
    ~TFormNuevoTema() override;

    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void DBEdit3Exit();
    void FormClose();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSignals();
    void aceptar();
    void cancelar();

    std::unique_ptr<Ui::TFormNuevoTema> m_ui;
    store::Database &m_datos;
    bool m_shown = false;
};
