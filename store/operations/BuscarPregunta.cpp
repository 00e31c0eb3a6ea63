// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuscarPregunta.h"

#include "store/connection/Sql.h"
#include "store/connection/SqliteNativo.h"
#include "store/connection/StoreError.h"
#include "store/files/Utf8.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include <sqlite3.h>

namespace store {

namespace {

// The folded form of the letters of Latin-1 and Latin Extended (where the accents of Western
// languages are): the base letter in lower case.
const std::array<char32_t, 0x250> &tablaLatina()
{
    static const std::array<char32_t, 0x250> table = [] {
        std::array<char32_t, 0x250> t {};
        for (char32_t c = 0; c < t.size(); ++c) {
            const QString decomposed
                = QString(QChar(static_cast<char16_t>(c))).normalized(QString::NormalizationForm_D);
            const char32_t base = decomposed.isEmpty() ? c : decomposed.front().unicode();
            t[c] = QChar::toLower(base < 0x80 || decomposed.size() > 1 ? base : c);
        }
        return t;
    }();
    return table;
}

void plegar(const char *text, size_t length, std::string &out)
{
    const auto &latin = tablaLatina();
    out.clear();
    for (size_t i = 0; i < length;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++i;
            continue;
        }
        const utf8::Caracter read = utf8::leer(
            reinterpret_cast<const unsigned char *>(text + i), static_cast<qsizetype>(length - i));
        if (read.longitud <= 0) {
            out += static_cast<char>(c); // not UTF-8: left as it is
            ++i;
            continue;
        }
        const char32_t code = read.codigo;
        utf8::escribir(code < latin.size() ? latin[code] : QChar::toLower(code), out);
        i += static_cast<size_t>(read.longitud);
    }
}

// sabelot_contiene(needle, text...): whether any text holds needle (already folded), folded.
void contiene(sqlite3_context *context, int count, sqlite3_value **values)
{
    thread_local std::string folded;
    const auto *needle = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const auto needleLength = static_cast<size_t>(sqlite3_value_bytes(values[0]));
    for (int i = 1; i < count && needle; ++i) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[i]));
        if (!text)
            continue;
        plegar(text, static_cast<size_t>(sqlite3_value_bytes(values[i])), folded);
        if (folded.find(needle, 0, needleLength) != std::string::npos) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

// PostgreSQL's side of the folding: lower() and then the accented letters of the West.
const QString &acentos()
{
    static const QString from = QStringLiteral("áàâäãåéèêëíìîïóòôöõúùûüýÿñç");
    return from;
}
const QString &sinAcentos()
{
    static const QString to = QStringLiteral("aaaaaaeeeeiiiiooooouuuuyync");
    return to;
}

} // namespace

QByteArray plegado(const QByteArray &utf8)
{
    std::string out;
    plegar(utf8.constData(), static_cast<size_t>(utf8.size()), out);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

Hallazgo buscarPregunta(const QSqlDatabase &db, const QString &texto, int desde, bool siguiente)
{
    Hallazgo result;
    const QByteArray needle = plegado(texto.toUtf8());
    if (needle.isEmpty())
        return result;
    sqlite3 *native = sqliteDe(db);
    if (native) {
        if (sqlite3_create_function_v2(native, "sabelot_contiene", 6,
                SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, contiene, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(native)));
    } else if (db.record(QStringLiteral("pregunta")).indexOf(QStringLiteral("clave")) < 0) {
        throw DatabaseError(QStringLiteral(
            "No se puede buscar: la tabla de preguntas no tiene la columna Clave que las ordena"));
    }

    // The key of the row the search starts from.
    qint64 start = std::numeric_limits<qint64>::min();
    if (desde >= 0) {
        QSqlQuery at = sql::run(db,
            native ? QStringLiteral("select rowid from pregunta order by rowid limit 1 offset ?")
                   : QStringLiteral("select Clave from pregunta order by Clave limit 1 offset ?"),
            { desde });
        if (sql::next(at))
            start = at.value(0).toLongLong() + (siguiente ? 1 : 0);
    }
    // One pass: how many match, how many come before the start, the first from the start on,
    // and the very first.
    QSqlQuery scan = native
        ? sql::run(db,
            QStringLiteral("select count(*), coalesce(sum(case when rowid < ? then 1 else 0 end), "
                           "0), min(case when rowid >= ? then rowid end), min(rowid) "
                           "from pregunta where sabelot_contiene(?, Pregunta, RespuestaValida, "
                           "Respuesta1, Respuesta2, Respuesta3)"),
            { start, start, needle })
        : sql::run(db,
            QStringLiteral(
                "with p (f, t, n) as (select cast(? as text), cast(? as text), cast(? as text)) "
                "select count(*), coalesce(sum(case when Clave < ? then 1 else 0 end), 0), "
                "min(case when Clave >= ? then Clave end), min(Clave) from pregunta, p "
                "where strpos(translate(lower(coalesce(Pregunta, '')), p.f, p.t), p.n) > 0 "
                "or strpos(translate(lower(coalesce(RespuestaValida, '')), p.f, p.t), p.n) > 0 "
                "or strpos(translate(lower(coalesce(Respuesta1, '')), p.f, p.t), p.n) > 0 "
                "or strpos(translate(lower(coalesce(Respuesta2, '')), p.f, p.t), p.n) > 0 "
                "or strpos(translate(lower(coalesce(Respuesta3, '')), p.f, p.t), p.n) > 0"),
            { acentos(), sinAcentos(), QString::fromUtf8(needle), start, start });
    if (!sql::next(scan))
        return result;
    result.total = scan.value(0).toInt();
    if (result.total == 0)
        return result;
    const bool after = !scan.value(2).isNull();
    const qint64 found = after ? scan.value(2).toLongLong() : scan.value(3).toLongLong();
    result.numero = after ? scan.value(1).toInt() + 1 : 1;
    scan.finish();
    QSqlQuery place = sql::run(db,
        native ? QStringLiteral("select count(*) from pregunta where rowid < ?")
               : QStringLiteral("select count(*) from pregunta where Clave < ?"),
        { found });
    if (sql::next(place))
        result.fila = place.value(0).toInt();
    return result;
}

} // namespace store
