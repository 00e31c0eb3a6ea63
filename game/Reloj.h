// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The time a player has for one answer: it counts down only while it runs, neither paused by
// the host nor held (while a box or the standings are on the screen), and it reads the time
// from a source of its own, which tests drive by hand.
#pragma once

#include <QtGlobal>

#include <functional>

class Reloj final {
public:
    // Milliseconds from any start, never going back.
    using Fuente = std::function<qint64()>;

    static constexpr int Minimo = 10;
    static constexpr int Maximo = 120;
    static constexpr int Paso = 10;

    // Without a source, the computer's steady clock.
    explicit Reloj(Fuente ahora = {});

    // Seconds per answer, 0 for no limit; the whole time is there again, counting.
    void fijar(int segundos);
    [[nodiscard]] int limite() const { return m_limite; }
    [[nodiscard]] bool activo() const { return m_limite > 0; }
    // A new turn: the whole time again, counting, the pause let go.
    void reiniciar();
    void pausar(bool pausa);
    [[nodiscard]] bool enPausa() const { return m_pausa; }
    void retener(bool retenido);
    [[nodiscard]] bool retenido() const { return m_retenido; }
    // Adds seconds (or takes them away, when negative); the time left never falls below one
    // second by this, so that only the clock itself runs out.
    void sumar(int segundos);
    // Milliseconds left now.
    [[nodiscard]] qint64 restante() const;
    // Whole seconds left now, a second begun counted whole.
    [[nodiscard]] int segundos() const;
    [[nodiscard]] bool agotado() const { return activo() && restante() == 0; }

private:
    [[nodiscard]] bool cuenta() const { return activo() && !m_pausa && !m_retenido; }
    // What has been counted so far is kept, and counting goes on from now.
    void anotar();

    Fuente m_ahora;
    int m_limite = 0;
    qint64 m_restante = 0;
    qint64 m_desde = 0;
    bool m_pausa = false;
    bool m_retenido = false;
};
