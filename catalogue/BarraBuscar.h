// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The find line of the questions window: Ctrl+F opens it below the boxes; typing moves to the
// next question whose text, valid answer or options hold what is typed (without regard to case
// or accents), Enter to the one after, Escape closes it. Hidden until it is asked for.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace store {
class Database;
}

namespace catalogue {

class BarraBuscar final : public QWidget {
    Q_OBJECT

public:
    // Put at the top left of its place in window, which it widens to when needed.
    BarraBuscar(store::Database &datos, QWidget *window);

    void abrir();
    void cerrar();
    // typing: the current question still counts; otherwise the search goes on from the next.
    void buscar(bool siguiente);

    [[nodiscard]] QLineEdit *edit() const { return m_edit; }
    [[nodiscard]] QLabel *cuenta() const { return m_cuenta; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the questions' index can answer now; built behind a progress box when it must be.
    bool prepararIndice();

    store::Database &m_datos;
    QLineEdit *m_edit = nullptr;
    QLabel *m_cuenta = nullptr;
    int m_crecido = 0; // how much the window grew to make room
};

} // namespace catalogue
