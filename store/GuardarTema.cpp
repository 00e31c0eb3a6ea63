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

// After a commit that failed once the topic was posted: the table is read again as the database
// has it, and the topic goes back into edit with what was typed, as after a refused post.
void editAgain(
    Table &temas, const QVariant &id, const QStringList &fields, const QStringList &typed)
{
    temas.Refresh();
    const int row = temas.locate(idField(), id);
    if (row < 0)
        return;
    temas.moveTo(row);
    temas.Edit();
    for (qsizetype i = 0; i < fields.size(); ++i)
        temas.setText(fields[i], typed[i]);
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

    QStringList fields;
    QStringList typed;
    for (const FieldDef &def : temas.fields()) {
        fields << def.name;
        typed << temas.asText(def.name);
    }
    ConexionBD &connection = datos.connection;
    QSqlDatabase db = connection.database();
    const quint64 generation = connection.generation();
    if (!db.transaction())
        throw DatabaseError(sql::errorText(db.lastError()));
    try {
        sql::run(db, QStringLiteral("update pregunta set Tema = ? where Tema = ?"),
            { ahora.isNull() ? QVariant(QMetaType::fromType<QString>()) : ahora, antes })
            .finish();
        temas.Post();
        // A connection made again meanwhile has lost the transaction's first statement.
        if (connection.generation() != generation)
            throw DatabaseError(QStringLiteral(
                "Se ha perdido la conexión con la base de datos; no se ha guardado el tema"));
        if (!db.commit())
            throw DatabaseError(sql::errorText(db.lastError()));
    } catch (...) {
        db.rollback();
        if (!temas.editing()) {
            try {
                editAgain(temas, antes, fields, typed);
            } catch (const StoreError &) {
                // The first error is the one to tell.
            }
        }
        throw;
    }
    datos.TPreguntas.rowsRewritten(QStringLiteral("Tema"), antes, ahora);
}

} // namespace store
