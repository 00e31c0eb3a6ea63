// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: what the log of answers says of a period, in three lists (the questions
// by how often they were missed, each player's right and wrong answers, the standings of the
// period beside the stored totals), each exported as CSV; and a game of the listed questions
// that were missed.
#pragma once

#include "store/operations/Resultados.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class QTableWidget;

namespace store {
class Database;
}

namespace Ui {
class TFormResultados;
}

class TFormResultados final : public QDialog {
    Q_OBJECT

public:
    // jugar starts a game on a group with the questions of these keys.
    using Jugar = std::function<void(const QString &grupo, const QList<qint64> &claves)>;
    TFormResultados(store::Database &datos, Jugar jugar, QWidget *parent = nullptr);
    ~TFormResultados() override;

    // The period the window shows, in whole local days.
    [[nodiscard]] store::Periodo periodo() const;
    // The group chosen, or an empty text for every group.
    [[nodiscard]] QString grupo() const;
    [[nodiscard]] QTableWidget *lista(int pestana) const;
    // How many rows the questions' list shows at most.
    static constexpr int Limite = 500;
    // The day the named periods end on; today unless a test says otherwise.
    void fijarHoy(const QDate &hoy);

    // Reads the lists again for the chosen period and group.
    void Leer();
    // Writes the list of the tab on show to path.
    void exportarA(const QString &path) const;

private:
    void connectSignals();
    void CPeriodoChange();
    void BExportarClick();
    void BJugarClick();
    void mostrar();

    std::unique_ptr<Ui::TFormResultados> m_ui;
    store::Database &m_datos;
    Jugar m_jugar;
    QDate m_hoy;
    QList<store::resultados::FilaPregunta> m_preguntas;
    QList<store::resultados::FilaJugador> m_jugadores;
};
