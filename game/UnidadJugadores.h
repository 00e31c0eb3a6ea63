// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The new-game wizard: the players are edited and switched on or off on the first page, the
// question group is chosen on the second, and the third starts a game in a window of its own.
#pragma once

#include "store/operations/Resultados.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

namespace store {
class Database;
}

class TFormJugar;

namespace Ui {
class TFormJugadores;
}

class TFormJugadores final : public QDialog {
    Q_OBJECT

public:
    // Created once, hidden, and shown with exec() for every new game; page and group are kept.
    explicit TFormJugadores(store::Database &datos, QWidget *parent = nullptr);
    ~TFormJugadores() override;

    // The text of the selected group entry, or an empty text when none is selected.
    [[nodiscard]] QString grupoSeleccionado() const;
    // Closes every game window still open; the main window calls it before the datasets go,
    // since each game plays on the program's connection.
    void cerrarJuegos();
    // Opens a game on grupo that asks only the questions with these keys, with the players and
    // the shuffle choice as they stand.
    void empezarPartidaCon(const QString &grupo, const QList<qint64> &claves);
    // The period the last page chose for a game of missed questions, up to today.
    [[nodiscard]] store::Periodo periodoFalladas() const;

Q_SIGNALS:
    // A game window has just been opened (it is top-level and frees itself when closed).
    void juegoCreado(QWidget *juego);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Escape does nothing here: the window is left by its buttons or its title bar.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void connectSignals();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void mostrarPagina(QWidget *pagina);
    void empezarPartida();
    void abrirJuego(TFormJugar *juego);

    std::unique_ptr<Ui::TFormJugadores> m_ui;
    store::Database &m_datos;
    bool m_placed = false;
    QList<QPointer<QWidget>> m_juegos;
};
