// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plazo.h"

#include "ConexionBD.h"
#include "Sql.h"
#include "StoreError.h"
#include "Vigia.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

namespace store {

namespace {

using std::chrono::milliseconds;

int g_depth = 0;
Plazo::Clock::time_point g_fin;
// The statement_timeout each session of the program holds, in milliseconds, by the driver of
// its connection; -1 when it is not known. A connection that is not here was not made by the
// program.
QHash<const QSqlDriver *, qint64> g_sesion;

// The time a server's refusal takes to come back and be said.
constexpr milliseconds Vuelta { 500 };
// A session's limit is left as it is while it is no further than this below what is left, so
// that the statements of an action seldom change it.
constexpr milliseconds Holgura { 500 };
// A row another connection holds is refused this much before the statement itself would be.
constexpr milliseconds AntesQueLaOrden { 250 };
constexpr milliseconds Minimo { 100 };

} // namespace

Plazo::Plazo()
{
    if (g_depth++ == 0) {
        g_fin = Clock::now() + std::chrono::seconds(ConexionBD::WaitSeconds);
        Vigia::empezarAccion();
    }
}

Plazo::~Plazo() { --g_depth; }

Plazo::Clock::time_point Plazo::fin()
{
    return g_depth > 0 ? g_fin : Clock::now() + std::chrono::seconds(ConexionBD::WaitSeconds);
}

milliseconds Plazo::restante()
{
    const auto left = std::chrono::duration_cast<milliseconds>(fin() - Clock::now());
    return std::max(left, milliseconds::zero());
}

int Plazo::segundos() { return ConexionBD::WaitSeconds; }

void Plazo::limitar(const QSqlDriver *driver)
{
    const auto found = g_sesion.find(driver);
    if (found == g_sesion.end())
        return;
    const qint64 objetivo = (restante() - Vuelta).count();
    if (objetivo < Minimo.count())
        throw DatabaseError(QStringLiteral("se han agotado los %1 segundos que Sabelot espera a "
                                           "la base de datos; la orden no se ha enviado")
                                .arg(segundos()),
            Fallo::SinRespuesta);
    if (*found >= 0 && *found <= objetivo && *found >= objetivo - 2 * Holgura.count())
        return;
    const qint64 orden = std::max<qint64>(Minimo.count(), objetivo - Holgura.count());
    const qint64 fila = std::max<qint64>(Minimo.count() / 2, orden - AntesQueLaOrden.count());
    *found = -1; // until the server has taken them
    QSqlQuery query(driver->createResult());
    query.setForwardOnly(true);
    {
        const Vigia vigia(driver);
        if (!query.prepare(QStringLiteral("select set_config('statement_timeout', ?, false), "
                                          "set_config('lock_timeout', ?, false)")))
            throw DatabaseError(sql::errorText(query.lastError()), Fallo::Otro);
        query.bindValue(0, QStringLiteral("%1ms").arg(orden));
        query.bindValue(1, QStringLiteral("%1ms").arg(fila));
        if (!query.exec())
            throw DatabaseError(sql::errorText(query.lastError()), Fallo::Otro);
    }
    query.finish();
    g_sesion[driver] = orden;
}

void Plazo::conectada(const QSqlDatabase &db)
{
    g_sesion.insert(db.driver(), -1);
    limitar(db.driver());
}

void Plazo::olvidar(const QSqlDriver *driver)
{
    const auto found = g_sesion.find(driver);
    if (found != g_sesion.end())
        *found = -1;
}

void Plazo::cerrada(const QSqlDriver *driver) { g_sesion.remove(driver); }

} // namespace store
