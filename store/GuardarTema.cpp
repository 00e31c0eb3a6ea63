#include "GuardarTema.h"

#include "Database.h"
#include "Sql.h"
#include "StoreError.h"

namespace store {

namespace {

const QString &idField()
{
    static const QString name = QStringLiteral("ID");
    return name;
}

// A value as the driver should receive it: an empty field as a null text.
QVariant bound(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QVariant(QMetaType::fromType<QString>()) : value;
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
    if (!connection.isOpen())
        throw DatabaseError(QStringLiteral("No hay conexión con la base de datos"));
    if (connection.isReadOnly())
        throw connection.readOnlyError();
    connection.comprobarLibre();
    QSqlDatabase db = connection.database();
    const quint64 generation = connection.generation();
    const auto sameConnection = [&] {
        if (connection.generation() != generation)
            throw DatabaseError(QStringLiteral(
                "Se ha perdido la conexión con la base de datos; no se ha guardado el tema"));
    };
    if (!db.transaction())
        throw connection.explain(DatabaseError(sql::errorText(db.lastError())));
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
            throw DatabaseError(
                QStringLiteral("El tema %1 ya no está en la tabla: otro usuario lo ha borrado")
                    .arg(antes.toString()));
        sameConnection();
        if (!db.commit())
            throw DatabaseError(sql::errorText(db.lastError()));
    } catch (const DatabaseError &error) {
        db.rollback();
        throw connection.explain(error);
    } catch (...) {
        db.rollback();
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
