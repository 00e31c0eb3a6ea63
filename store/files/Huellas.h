// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What the import knows a question row by, to leave out a row already stored or met earlier.
#pragma once

#include <QByteArrayView>
#include <QHash>

#include <array>
#include <vector>

namespace store::catalogo {

// A question's seven fields, as the tables list them: Pregunta, RespuestaValida, Respuesta1,
// Respuesta2, Respuesta3, Tema, Grupo.
using Campos7 = std::array<QByteArrayView, 7>;

// Fingerprints of rows, at about sixteen bytes a row: two different rows share one with a
// chance of about one in 10^19 a pair. Sixteen tables, each grown on its own, so that growing
// never holds two copies of all of it.
class Huellas final {
public:
    // false when h was already there.
    bool insertar(quint64 h)
    {
        if (h == 0)
            h = 1; // 0 marks an empty place
        Tabla &tabla = m_tablas[h >> 60];
        if ((tabla.count + 1) * 4 > tabla.slots.size() * 3)
            crecer(tabla);
        return poner(tabla, h);
    }

private:
    struct Tabla {
        std::vector<quint64> slots;
        size_t count = 0;
    };

    static bool poner(Tabla &tabla, quint64 h)
    {
        const size_t mask = tabla.slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            if (tabla.slots[i] == h)
                return false;
            if (tabla.slots[i] == 0) {
                tabla.slots[i] = h;
                ++tabla.count;
                return true;
            }
        }
    }

    static void crecer(Tabla &tabla)
    {
        std::vector<quint64> old(std::max<size_t>(256, tabla.slots.size() * 2));
        old.swap(tabla.slots);
        tabla.count = 0;
        for (const quint64 h : old) {
            if (h != 0)
                poner(tabla, h);
        }
    }

    std::array<Tabla, 16> m_tablas;
};

class Huella final {
public:
    quint64 operator()(const Campos7 &campos)
    {
        m_bytes.clear();
        for (const QByteArrayView &campo : campos) {
            const auto length = static_cast<quint32>(campo.size());
            const auto *raw = reinterpret_cast<const char *>(&length);
            m_bytes.insert(m_bytes.end(), raw, raw + sizeof length);
            m_bytes.insert(m_bytes.end(), campo.begin(), campo.end());
        }
        return qHashBits(m_bytes.data(), m_bytes.size(), 0x5ab3107a11ce5eedULL);
    }

private:
    std::vector<char> m_bytes;
};

} // namespace store::catalogo
