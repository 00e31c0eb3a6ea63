// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuardarTema.h"

#include "Database.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/Plazo.h"
#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"

namespace store {

namespace {

const QString &idField()
{
    static const QString name = QStringLiteral("ID");
    return name;
}

// An error already said in the user's words, passed on as it is.
class Dicho final : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A value as the driver should receive it: an empty field as a null text.
QVariant bound(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QVariant(QMetaType::fromType<QString>()) : value;
}

enum class Desenlace { Guardado, NoGuardado, NoSeSabe };

// After the link broke on a rename's COMMIT: the server process that ran the transaction is
// ended, then the topics table says which ID is there now.
Desenlace desenlace(ConexionBD &connection, const ServerProcess &process, const QVariant &antes,
    const QVariant &ahora)
{
    if (ahora.isNull() || connection.endServerProcess(process) != ConexionBD::Ending::Ended)
        return Desenlace::NoSeSabe;
    try {
        QSqlQuery query = sql::run(connection.database(),
            QStringLiteral("select (select count(*) from tema where ID = ?), (select count(*) "
                           "from tema where ID = ?)"),
            { ahora, antes });
        if (!sql::next(query))
            return Desenlace::NoSeSabe;
        const bool nuevo = query.value(0).toInt() > 0;
        const bool viejo = query.value(1).toInt() > 0;
        if (nuevo && !viejo)
            return Desenlace::Guardado;
        if (!nuevo && viejo)
            return Desenlace::NoGuardado;
    } catch (const DatabaseError &error) {
        qWarning("Sabelot: the topics table cannot be read after a lost link: %s", error.what());
    }
    return Desenlace::NoSeSabe;
}

} // namespace

void guardarTema(Database &datos)
{
    Table &temas = datos.TTemas;
    temas.writeControls();
    const QVariant antes = temas.storedValue(idField());
    const QVariant ahora = temas.value(idField());
    const bool renamed = temas.state() == DataSetState::Edit && !antes.isNull()
        && (ahora.isNull() || ahora.toString() != antes.toString());
    if (!renamed) {
        temas.Post();
        return;
    }

    // Both statements run on this one connection, inside one transaction. A connection made
    // again meanwhile would run the second without the first, so that is refused too.
    ConexionBD &connection = datos.connection;
    connection.ensureOpen();
    if (connection.isReadOnly())
        throw connection.readOnlyError();
    connection.comprobarLibre();
    // One bound from the first statement to the verdict, asking the server after a lost reply
    // included; every call of the transaction is watched.
    const Plazo plazo;
    QSqlDatabase db = connection.database();
    const quint64 generation = connection.generation();
    const auto sameConnection = [&] {
        if (connection.generation() != generation)
            throw Dicho(QStringLiteral(
                "Se ha perdido la conexión con la base de datos; no se ha guardado el tema"));
    };
    if (!sql::transaction(db))
        throw connection.explain(DatabaseError(sql::errorText(db.lastError())));
    const ServerProcess process = connection.serverProcess();
    const QString cambio
        = QStringLiteral("El cambio del tema %1 a %2").arg(antes.toString(), ahora.toString());
    bool commitSent = false;
    try {
        (void)sql::write(db, QStringLiteral("update pregunta set Tema = ? where Tema = ?"),
            { bound(ahora), antes });
        sameConnection();
        const QList<QVariantList> changed = sql::write(db,
            QStringLiteral(
                "update tema set ID = ?, Nombre = ?, Nota = ? where ID = ? returning ID"),
            { bound(ahora), bound(temas.value(QStringLiteral("Nombre"))),
                bound(temas.value(QStringLiteral("Nota"))), antes });
        if (changed.isEmpty())
            throw Dicho(
                QStringLiteral("El tema %1 ya no está en la tabla: otro usuario lo ha borrado")
                    .arg(antes.toString()));
        sameConnection();
        commitSent = true;
        if (!sql::commit(db))
            throw sql::errorOf(db.lastError(), db);
    } catch (const Dicho &) {
        sql::rollback(db);
        throw;
    } catch (const DatabaseError &error) {
        sql::rollback(db);
        if (connection.isSqlite() || !connection.linkLost()) {
            const DatabaseError explained = connection.explain(error);
            if (explained.message() != error.message())
                throw explained;
            // What was not stored comes first, the engine's words after.
            throw DatabaseError(QStringLiteral("%1 no se ha guardado, ni el de sus preguntas: %2")
                                    .arg(cambio, error.message()),
                error.fallo());
        }
        // The link broke. Before the COMMIT went out nothing can have been stored; after, the
        // server is asked.
        const Desenlace hecho
            = commitSent ? desenlace(connection, process, antes, ahora) : Desenlace::NoGuardado;
        if (hecho == Desenlace::NoGuardado)
            throw connection.linkLostError(error,
                QStringLiteral("%1 no se ha guardado, ni el de sus preguntas: el tema sigue "
                               "como estaba. Vuelve a guardarlo.")
                    .arg(cambio));
        if (hecho == Desenlace::NoSeSabe)
            throw connection.linkLostError(error,
                QStringLiteral("No se sabe si %1 se ha guardado: mira la tabla de temas antes "
                               "de volver a guardarlo.")
                    .arg(cambio.left(1).toLower() + cambio.mid(1)));
        qInfo("Sabelot: %s se ha guardado; solo se ha perdido la respuesta del servidor",
            qUtf8Printable(cambio));
    } catch (...) {
        sql::rollback(db);
        throw;
    }
    // Stored: the topics table leaves the edit and reads its rows as they now are, the
    // questions table too, keeping a row still being edited there.
    temas.Cancel();
    temas.Refresh();
    const int row = temas.locate(idField(), ahora);
    if (row >= 0)
        temas.moveTo(row);
    datos.TPreguntas.rowsRewritten(QStringLiteral("Tema"), antes, ahora);
}

} // namespace store
