// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Escritores.h"

#include "store/connection/Sql.h"
#include "store/connection/SqliteNativo.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace store::catalogo {

namespace {

// Writes topics, questions and players to the database through one of two writers, which
// escritorPara picks by the kind of connection. Both prepare a statement the first time it is
// needed and bind new values to it for each row. The SQLite writer runs each insert at once, while
// the Qt one holds questions back and sends them in groups, so terminar must be called after the
// last question or the remainder is never stored. Asking for a question's key makes it go in
// immediately with either writer.
class EscritorSqlite final : public Escritor {
public:
    explicit EscritorSqlite(sqlite3 *db)
        : m_db(db)
    {
    }

    void tema(QByteArrayView id, QByteArrayView nombre, QByteArrayView nota) override
    {
        if (!m_tema)
            m_tema = std::make_unique<Sentencia>(
                m_db, "insert into tema (ID, Nombre, Nota) values (?1, ?2, ?3)");
        // Sentencia binds these bytes without copying them, so they must stay valid until ejecutar
        // returns. Each call binds all the parameters again, so nothing is left pointing to an
        // earlier row.
        m_tema->texto(1, id);
        m_tema->texto(2, nombre);
        m_tema->texto(3, nota);
        m_tema->ejecutar();
    }
    void pregunta(const Campos7 &campos) override
    {
        if (!m_pregunta)
            m_pregunta = std::make_unique<Sentencia>(m_db,
                "insert into pregunta (Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                "Respuesta3, Tema, Grupo) values (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // SQLite numbers parameters from 1 and campos from 0, so campos[6], the group, goes to ?7.
        for (int i = 0; i < 7; ++i)
            m_pregunta->texto(i + 1, campos[static_cast<size_t>(i)]);
        m_pregunta->ejecutar();
    }
    qint64 preguntaConClave(const Campos7 &campos) override
    {
        pregunta(campos);
        // Read straight after the insert, before another one on this connection changes the value.
        return sqlite3_last_insert_rowid(m_db);
    }
    void jugador(QByteArrayView nombre, bool activo, qint64 puntuacion) override
    {
        if (!m_jugador)
            m_jugador = std::make_unique<Sentencia>(
                m_db, "insert into jugador (Jugador, Activo, Puntuacion) values (?1, ?2, ?3)");
        m_jugador->texto(1, nombre);
        m_jugador->entero(2, activo ? 1 : 0);
        m_jugador->entero(3, puntuacion);
        m_jugador->ejecutar();
    }

private:
    // Borrowed, not owned: the connection must stay open while this writer lives, as its
    // statements are finalized when it is destroyed.
    sqlite3 *m_db;
    std::unique_ptr<Sentencia> m_tema;
    std::unique_ptr<Sentencia> m_pregunta;
    std::unique_ptr<Sentencia> m_jugador;
};

// Gives a null of text type for an empty value, matching what Sentencia does on SQLite. Otherwise
// the text is a copy, so rows can wait in m_pendientes after the views they came from are gone.
QVariant valorTexto(QByteArrayView value)
{
    if (value.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromUtf8(value);
}

// Through Qt's drivers (ODBC, PostgreSQL): questions go many rows a statement, which saves most
// of the cost of a round trip.
class EscritorQt final : public Escritor {
public:
    explicit EscritorQt(const QSqlDatabase &db)
        : m_db(db)
    {
    }

    void tema(QByteArrayView id, QByteArrayView nombre, QByteArrayView nota) override
    {
        if (!m_tema) {
            m_tema = std::make_unique<QSqlQuery>(m_db);
            sql::prepare(
                *m_tema, QStringLiteral("insert into tema (ID, Nombre, Nota) values (?, ?, ?)"));
        }
        m_tema->bindValue(0, valorTexto(id));
        m_tema->bindValue(1, valorTexto(nombre));
        m_tema->bindValue(2, valorTexto(nota));
        sql::exec(*m_tema);
    }
    // Adds the seven values to one flat list and sends nothing until 64 rows, or 448 values, are
    // waiting.
    void pregunta(const Campos7 &campos) override
    {
        for (const QByteArrayView &campo : campos)
            m_pendientes << valorTexto(campo);
        if (m_pendientes.size() < qsizetype { PorSentencia } * 7)
            return;
        // This statement has room for exactly 64 rows, so it can be prepared once and reused; a
        // smaller group goes through terminar.
        if (!m_varias) {
            QStringList rows;
            for (int i = 0; i < PorSentencia; ++i)
                rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
            m_varias = std::make_unique<QSqlQuery>(m_db);
            sql::prepare(*m_varias, insercion() + rows.join(QStringLiteral(", ")));
        }
        for (int i = 0; i < m_pendientes.size(); ++i)
            m_varias->bindValue(i, m_pendientes[i]);
        sql::exec(*m_varias);
        m_pendientes.clear();
    }
    qint64 preguntaConClave(const Campos7 &campos) override
    {
        terminar(); // the rows before it keep their order
        if (!m_una) {
            m_una = std::make_unique<QSqlQuery>(m_db);
            // The insert itself returns the key, so no second query has to find the row.
            sql::prepare(
                *m_una, insercion() + QStringLiteral("(?, ?, ?, ?, ?, ?, ?) returning Clave"));
        }
        for (int i = 0; i < 7; ++i)
            m_una->bindValue(i, valorTexto(campos[static_cast<size_t>(i)]));
        sql::exec(*m_una);
        if (!sql::next(*m_una))
            throw DatabaseError(QStringLiteral("El servidor no ha dado la clave de la pregunta."));
        const qint64 clave = m_una->value(0).toLongLong();
        // Releases the result so that the statement can be run again for the next picture.
        m_una->finish();
        return clave;
    }
    void jugador(QByteArrayView nombre, bool activo, qint64 puntuacion) override
    {
        if (!m_jugador) {
            m_jugador = std::make_unique<QSqlQuery>(m_db);
            sql::prepare(*m_jugador,
                QStringLiteral(
                    "insert into jugador (Jugador, Activo, Puntuacion) values (?, ?, ?)"));
        }
        m_jugador->bindValue(0, valorTexto(nombre));
        m_jugador->bindValue(1, activo);
        // Importacion::jugador refuses scores outside 32 bits, so the narrowing loses nothing.
        m_jugador->bindValue(2, static_cast<int>(puntuacion));
        sql::exec(*m_jugador);
    }
    // Sends the waiting rows one by one, since their number varies. After 70 questions, 64 have
    // gone together and the 6 left, 42 values, go here. With nothing waiting it does nothing, so
    // calling it again is harmless.
    void terminar() override
    {
        if (m_pendientes.isEmpty())
            return;
        QSqlQuery una(m_db);
        sql::prepare(una, insercion() + QStringLiteral("(?, ?, ?, ?, ?, ?, ?)"));
        for (qsizetype row = 0; row < m_pendientes.size(); row += 7) {
            for (int i = 0; i < 7; ++i)
                una.bindValue(i, m_pendientes[row + i]);
            sql::exec(una);
        }
        m_pendientes.clear();
    }

private:
    static constexpr int PorSentencia = 64;
    static QString insercion()
    {
        return QStringLiteral("insert into pregunta (Pregunta, RespuestaValida, Respuesta1, "
                              "Respuesta2, Respuesta3, Tema, Grupo) values ");
    }

    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_tema;
    std::unique_ptr<QSqlQuery> m_varias;
    std::unique_ptr<QSqlQuery> m_una;
    std::unique_ptr<QSqlQuery> m_jugador;
    // Values of the waiting questions in column order, seven to a row; terminar relies on the size
    // being a multiple of 7.
    QVariantList m_pendientes;
};

} // namespace

std::unique_ptr<Escritor> escritorPara(const QSqlDatabase &db)
{
    // sqliteDe gives a null handle when db is not to be written through SQLite's own interface,
    // and Qt's writer takes over.
    if (sqlite3 *native = sqliteDe(db))
        return std::make_unique<EscritorSqlite>(native);
    return std::make_unique<EscritorQt>(db);
}

} // namespace store::catalogo
