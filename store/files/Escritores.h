// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// How the import stores rows: through SQLite's own interface on an SQLite file, through Qt's
// drivers on a server.
#pragma once

#include "Huellas.h"
#include "store/connection/StoreError.h"

#include <QSqlDatabase>

#include <memory>

#include <sqlite3.h>

namespace store::catalogo {

// A statement of SQLite's own interface: values are bound straight from the bytes read.
class Sentencia final {
public:
    Sentencia(sqlite3 *db, const char *text)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, text, -1, &m_statement, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Sentencia() { sqlite3_finalize(m_statement); }
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;

    // An empty text is stored as no value, as the windows store it.
    void texto(int at, QByteArrayView value)
    {
        if (value.isEmpty())
            sqlite3_bind_null(m_statement, at);
        else
            sqlite3_bind_text(
                m_statement, at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    void entero(int at, qint64 value) { sqlite3_bind_int64(m_statement, at, value); }
    void ejecutar()
    {
        const int result = sqlite3_step(m_statement);
        if (result != SQLITE_DONE && result != SQLITE_ROW) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_reset(m_statement);
            throw DatabaseError(error);
        }
        sqlite3_reset(m_statement);
    }
    // Steps a query: true while there is a row.
    bool fila()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    [[nodiscard]] QByteArrayView columna(int at) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, at));
        return { text, text ? sqlite3_column_bytes(m_statement, at) : 0 };
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

class Escritor {
public:
    virtual ~Escritor() = default;
    virtual void tema(QByteArrayView id, QByteArrayView nombre, QByteArrayView nota) = 0;
    virtual void pregunta(const Campos7 &campos) = 0;
    // Stores the question at once and gives its Clave, for the picture stored under it.
    virtual qint64 preguntaConClave(const Campos7 &campos) = 0;
    virtual void jugador(QByteArrayView nombre, bool activo, qint64 puntuacion) = 0;
    // Stores what is still held back.
    virtual void terminar() { }
};

// The writer for db: SQLite's own on an SQLite file, Qt's otherwise.
std::unique_ptr<Escritor> escritorPara(const QSqlDatabase &db);

} // namespace store::catalogo
