// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Exportar.h"

#include "store/connection/Sql.h"
#include "store/connection/StoreError.h"
#include "store/operations/Imagenes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QXmlStreamWriter>

namespace store::catalogo {

namespace {

// A threshold, not a cap: Salida hands over what it holds once it reaches this size, so a piece
// can be longer by whatever the last addition brought. moodle empties its own XML buffer by the
// same measure.
constexpr qsizetype Pedazo = qsizetype { 64 } * 1024;

// The order is a contract with csv, which fills its rows by position: a topic uses the first four
// columns, a question the first and the last seven. Moving a name here without changing those rows
// and their selects would put values under the wrong heading.
const QStringList &columnasExportadas()
{
    static const QStringList columns
        = { QStringLiteral("Tipo"), QStringLiteral("ID"), QStringLiteral("Nombre"),
              QStringLiteral("Nota"), QStringLiteral("Pregunta"), QStringLiteral("RespuestaValida"),
              QStringLiteral("Respuesta1"), QStringLiteral("Respuesta2"),
              QStringLiteral("Respuesta3"), QStringLiteral("Tema"), QStringLiteral("Grupo") };
    return columns;
}

// Pieces of about Pedazo bytes for write.
class Salida final {
public:
    explicit Salida(const std::function<void(const QByteArray &)> &write)
        : m_write(write)
    {
    }
    // Adds bytes whole before looking at the size, so one addition is never split between two
    // pieces: with 65,000 bytes held, a row of 1,000 makes 66,000, past 65,536, and all of it goes
    // out at once.
    void operator+=(const QByteArray &bytes)
    {
        m_out += bytes;
        if (m_out.size() >= Pedazo)
            vaciar();
    }
    // Must be called once more after the last addition, as exportar does: there is no destructor
    // that hands over the tail. With nothing held, write is not called.
    void vaciar()
    {
        if (!m_out.isEmpty())
            m_write(m_out);
        m_out.clear();
    }

private:
    // A reference, not a copy: the function given to the constructor has to outlive this object.
    const std::function<void(const QByteArray &)> &m_write;
    QByteArray m_out;
};

// Any type not listed, an empty one included, gets "png".
QString extension(const QString &tipo)
{
    if (tipo == QLatin1String("image/jpeg"))
        return QStringLiteral("jpg");
    if (tipo == QLatin1String("image/webp"))
        return QStringLiteral("webp");
    if (tipo == QLatin1String("image/svg+xml"))
        return QStringLiteral("svg");
    return QStringLiteral("png");
}

// Writes the picture into the folder (made when the first one is written); its name in the CSV.
QString escribirImagen(
    const QString &carpeta, qint64 clave, const QString &tipo, const QByteArray &datos)
{
    const QString nombre = QStringLiteral("%1.%2").arg(clave).arg(extension(tipo));
    // mkpath also succeeds when the folder is already there, so calling it for each picture does
    // no harm.
    if (!QDir().mkpath(carpeta))
        throw DatabaseError(
            QStringLiteral("No se puede crear la carpeta de las imágenes %1.").arg(carpeta));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an earlier picture of the same name as it was.
    QSaveFile file(QDir(carpeta).filePath(nombre));
    // A short write counts as a failure, and the order of the tests keeps commit from being
    // reached after one.
    if (!file.open(QIODevice::WriteOnly) || file.write(datos) != datos.size() || !file.commit())
        throw DatabaseError(QStringLiteral("No se puede escribir la imagen %1: %2")
                                .arg(file.fileName(), file.errorString()));
    // Only the folder's own name goes into the CSV: "/datos/banco-imagenes" and "12.png" give
    // "banco-imagenes/12.png", so CSV and folder can be moved together. carpeta must not end in a
    // slash, since fileName would then be empty.
    return QFileInfo(carpeta).fileName() + QLatin1Char('/') + nombre;
}

// Writes one table with two kinds of row, told apart by the Tipo column: the header, then the
// topics, then the questions. Each row has as many fields as the header.
void csv(const QSqlDatabase &db, Salida &out, const OpcionesExportacion &opciones)
{
    const char separador = opciones.paraHoja ? ';' : ',';
    if (opciones.paraHoja)
        out += QByteArray("\xEF\xBB\xBF");
    // The Imagen column only when there is a picture to name: a catalogue without any is written
    // as before.
    const bool conImagenes = !opciones.carpetaImagenes.isEmpty() && imagenes::hay(db) && [&] {
        // Runs only when a folder was given and hay(db) said yes, because && stops at the first
        // false.
        QSqlQuery alguna = sql::run(db, QStringLiteral("select 1 from imagen limit 1"));
        return sql::next(alguna);
    }();
    QStringList columnas = columnasExportadas();
    if (conImagenes)
        columnas << QStringLiteral("Imagen");
    // The four are Tipo, ID, Nombre and Nota: 11 columns leave 7 empty, and 12 with Imagen leave
    // 8.
    const qsizetype vacias = columnas.size() - 4; // a topic's row leaves the rest empty
    out += filaCsv(columnas, separador);
    QSqlQuery temas = sql::run(db, QStringLiteral("select ID, Nombre, Nota from tema"));
    while (sql::next(temas)) {
        QStringList row { QStringLiteral("Tema"), temas.value(0).toString(),
            temas.value(1).toString(), temas.value(2).toString() };
        row.resize(row.size() + vacias);
        out += filaCsv(row, separador);
    }
    // Releases this result before the next query starts on the same connection.
    temas.finish();
    // Both selects begin with the same seven columns, so one loop reads either; Clave, Tipo and
    // Datos follow at 7, 8 and 9. The left join keeps questions that have no picture, which an
    // inner join would drop.
    QSqlQuery preguntas = sql::run(db,
        conImagenes
            ? QStringLiteral("select p.Pregunta, p.RespuestaValida, p.Respuesta1, p.Respuesta2, "
                             "p.Respuesta3, p.Tema, p.Grupo, p.Clave, i.Tipo, i.Datos from "
                             "pregunta p left join imagen i on i.Clave = p.Clave")
            : QStringLiteral("select Pregunta, RespuestaValida, Respuesta1, Respuesta2, "
                             "Respuesta3, Tema, Grupo from pregunta"));
    while (sql::next(preguntas)) {
        // The three blanks stand under ID, Nombre and Nota, which belong to topics.
        QStringList row { QStringLiteral("Pregunta"), {}, {}, {} };
        for (int i = 0; i < 7; ++i)
            row << preguntas.value(i).toString();
        if (conImagenes) {
            // Null is what the left join gives for a question without a picture; its Imagen field
            // is then left empty and no file is written.
            const QVariant tipo = preguntas.value(8);
            row << (tipo.isNull()
                    ? QString()
                    : escribirImagen(opciones.carpetaImagenes, preguntas.value(7).toLongLong(),
                        tipo.toString(), preguntas.value(9).toByteArray()));
        }
        out += filaCsv(row, separador);
    }
}

// valida holds the text of the right answer, not its position, and opciones holds the three
// answers in table order, empty ones included.
struct PreguntaExportada {
    QString pregunta;
    QString valida;
    QStringList opciones;
    QString tema;
    QString grupo;
};

// Every question, by topic and group, handed to each.
void porPregunta(const QSqlDatabase &db, const std::function<void(const PreguntaExportada &)> &each)
{
    // The order matters to gift and moodle: they compare a question's category only with the one
    // before, so unsorted rows would repeat category entries.
    QSqlQuery preguntas = sql::run(db,
        QStringLiteral("select Pregunta, RespuestaValida, Respuesta1, Respuesta2, Respuesta3, "
                       "Tema, Grupo from pregunta order by Tema, Grupo"));
    while (sql::next(preguntas)) {
        each({ preguntas.value(0).toString(), preguntas.value(1).toString(),
            { preguntas.value(2).toString(), preguntas.value(3).toString(),
                preguntas.value(4).toString() },
            preguntas.value(5).toString(), preguntas.value(6).toString() });
    }
}

// Tema "T1" with Grupo "2" gives "$course$/top/T1/2". An empty part is skipped along with its
// slash, so a question with neither lands in "$course$/top".
QString categoria(const PreguntaExportada &p)
{
    QStringList parts { QStringLiteral("$course$"), QStringLiteral("top") };
    if (!p.tema.isEmpty())
        parts << p.tema;
    if (!p.grupo.isEmpty())
        parts << p.grupo;
    return parts.join(QLatin1Char('/'));
}

// A text as GIFT writes it: its special characters after a backslash, line breaks as \n.
QString escapeGift(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '~':
        case '=':
        case '#':
        case '{':
        case '}':
        case ':':
        case '\\':
            out += QLatin1Char('\\');
            out += c;
            break;
        // A real line break is not passed on, because a blank line inside a question would end it
        // in GIFT.
        case '\n':
            out += QStringLiteral("\\n");
            break;
        // Dropped, so that "\r\n" comes out as a single \n.
        case '\r':
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The option marked right: the first equal to the valid answer.
template <typename Each> void opciones(const PreguntaExportada &p, Each &&each)
{
    // Keeps a repeated answer from being marked twice: "Roma", "París", "París" with "París" valid
    // gives false, true, false.
    bool marked = false;
    for (const QString &option : p.opciones) {
        const bool right = !marked && option == p.valida;
        marked = marked || right;
        each(option, right);
    }
}

void gift(const QSqlDatabase &db, Salida &out)
{
    out += QByteArray("// Catálogo de Sabelot: cada pregunta bajo $course$/top/TEMA/GRUPO\n\n");
    QString last;
    bool first = true;
    porPregunta(db, [&](const PreguntaExportada &p) {
        const QString category = categoria(p);
        // In GIFT a category holds for the questions after it until the next one, so it is written
        // only on a change.
        if (first || category != last) {
            out += QStringLiteral("$CATEGORY: %1\n\n").arg(category).toUtf8();
            last = category;
            first = false;
        }
        // escapeGift leaves '[', '/' and '$' alone, which is why the start of the text is tested
        // afterwards: "$5 = ?" ends up as "[plain]$5 \= ?".
        QString block = escapeGift(p.pregunta);
        // A text that would read as a format, a comment or a category is marked as plain.
        if (block.startsWith(QLatin1Char('[')) || block.startsWith(QLatin1Char('/'))
            || block.startsWith(QLatin1Char('$')))
            block.prepend(QStringLiteral("[plain]"));
        block += QStringLiteral(" {\n");
        opciones(p, [&](const QString &option, bool right) {
            block += QLatin1Char('\t');
            // This mark is GIFT syntax and goes in bare; only the option's own text is escaped.
            block += QLatin1Char(right ? '=' : '~');
            block += escapeGift(option);
            block += QLatin1Char('\n');
        });
        block += QStringLiteral("}\n\n");
        out += block.toUtf8();
    });
}

// The XML writer fills a buffer in memory that is emptied into out between questions, so the
// document is never held whole here.
void moodle(const QSqlDatabase &db, Salida &out)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    const auto flush = [&] {
        out += buffer.data();
        buffer.buffer().clear();
        // Clearing the array does not move the device's position; without going back to 0 the next
        // write would land past the end of the emptied buffer.
        buffer.seek(0);
    };
    const auto text = [&](const QString &element, const QString &value, bool plain) {
        xml.writeStartElement(element);
        if (plain)
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
        xml.writeTextElement(QStringLiteral("text"), value);
        xml.writeEndElement();
    };
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    QString last;
    bool first = true;
    porPregunta(db, [&](const PreguntaExportada &p) {
        const QString category = categoria(p);
        if (first || category != last) {
            // Moodle takes a category as a question of its own type, which applies to the
            // questions after it.
            xml.writeStartElement(QStringLiteral("question"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
            text(QStringLiteral("category"), category, false);
            xml.writeEndElement();
            last = category;
            first = false;
        }
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        // The name is only a label: line breaks and runs of spaces become one space and it is cut
        // to 80 characters. The full text goes into questiontext.
        text(QStringLiteral("name"), p.pregunta.simplified().left(80), false);
        text(QStringLiteral("questiontext"), p.pregunta, true);
        xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        opciones(p, [&](const QString &option, bool right) {
            xml.writeStartElement(QStringLiteral("answer"));
            xml.writeAttribute(
                QStringLiteral("fraction"), right ? QStringLiteral("100") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
            xml.writeTextElement(QStringLiteral("text"), option);
            xml.writeEndElement();
        });
        xml.writeEndElement();
        if (buffer.size() >= Pedazo)
            flush();
    });
    xml.writeEndElement();
    xml.writeEndDocument();
    // Moves the tail, which may be under the threshold, into out; exportar then hands it to write.
    flush();
}

} // namespace

QByteArray filaCsv(const QStringList &campos, char separador)
{
    QByteArray line;
    for (int i = 0; i < campos.size(); ++i) {
        if (i > 0)
            line += separador;
        const QString &value = campos[i];
        // The test depends on the separator: "a;b" is quoted in a file with semicolons but not in
        // one with commas. Spaces at either end are quoted too, and the isEmpty test must come
        // first because front and back need a character.
        const bool quote = value.contains(QLatin1Char(separador))
            || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n'))
            || value.contains(QLatin1Char('\r'))
            || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
        if (quote) {
            QString escaped = value;
            // Quotes inside are doubled: di "no" becomes "di ""no""".
            escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += '"' + escaped.toUtf8() + '"';
        } else {
            line += value.toUtf8();
        }
    }
    return line + "\r\n";
}

// An exception from a query, a picture or write itself leaves before the last vaciar, when earlier
// pieces may already have been handed over; the caller has to discard a partial result.
void exportar(const QSqlDatabase &db, const std::function<void(const QByteArray &)> &write,
    const OpcionesExportacion &opciones)
{
    Salida out(write);
    switch (opciones.formato) {
    case FormatoExportacion::Csv:
        csv(db, out, opciones);
        break;
    case FormatoExportacion::Gift:
        gift(db, out);
        break;
    case FormatoExportacion::Moodle:
        moodle(db, out);
        break;
    }
    out.vaciar();
}

QString carpetaImagenesDe(const QString &ruta)
{
    // completeBaseName drops only the last suffix, so "banco.v2.csv" gives "banco.v2-imagenes"; a
    // relative ruta is resolved against the current directory.
    const QFileInfo info(ruta);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("-imagenes"));
}

// Holds the whole export in memory, unlike the overload it calls.
QByteArray exportar(const QSqlDatabase &db, const OpcionesExportacion &opciones)
{
    QByteArray all;
    exportar(
        db, [&](const QByteArray &piece) { all += piece; }, opciones);
    return all;
}

} // namespace store::catalogo
