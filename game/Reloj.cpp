// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Reloj.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace {

// Reloj keeps its inner time in milliseconds, while callers pass and read seconds.
constexpr qint64 Segundo = 1000;
// More than any host would give for one answer.
constexpr qint64 Tope = 3600 * Segundo;

} // namespace

Reloj::Reloj(Fuente ahora)
    : m_ahora(std::move(ahora))
{
    if (!m_ahora) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        m_ahora = [steady] { return steady->elapsed(); };
    }
}

void Reloj::fijar(int segundos)
{
    m_limite = segundos > 0 ? std::clamp(segundos, Minimo, Maximo) : 0;
    reiniciar();
}

// m_retenido is left as it was, so a turn that begins while held stays still until retener(false).
void Reloj::reiniciar()
{
    m_restante = m_limite * Segundo;
    m_pausa = false;
    m_desde = m_ahora();
}

void Reloj::pausar(bool pausa)
{
    anotar();
    m_pausa = pausa;
}

void Reloj::retener(bool retenido)
{
    // The time run so far is booked under the old flag, because restante() depends on it.
    anotar();
    m_retenido = retenido;
}

void Reloj::sumar(int segundos)
{
    if (!activo())
        return;
    anotar();
    // With 400 ms left the floor is 400, so taking time away cannot add any.
    const qint64 floor = std::min<qint64>(Segundo, m_restante);
    m_restante = std::clamp(m_restante + segundos * Segundo, floor, Tope);
}

qint64 Reloj::restante() const
{
    if (!cuenta())
        return m_restante;
    return std::max<qint64>(0, m_restante - (m_ahora() - m_desde));
}

// 1001 ms gives 2, 1 ms gives 1 and 0 gives 0, so zero shows just when the time is up.
int Reloj::segundos() const { return static_cast<int>((restante() + Segundo - 1) / Segundo); }

void Reloj::anotar()
{
    m_restante = restante();
    m_desde = m_ahora();
}
