// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "LectorCsv.h"

#include "Utf8.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace store::catalogo {

namespace {

// Turns the bytes of a device into rows of UTF-8 fields and calls back for each row. The encoding
// is settled first; then convertir adds each piece to m_texto, leer cuts that text into lines, and
// linea feeds them to libcsv. The parser answers through campo and finDeFila, which gather fields
// and row ends in m_bytes, m_campos and m_filas until entregarFilas hands over the finished rows.
// A separator that was not given is chosen from the first line before the parser sees it. An
// overlong field is only flagged inside the callback, and thrown once the C code has returned.
constexpr qsizetype Pedazo = 1 << 20;

// The parser's states, as its own source numbers them: a field has begun, or a quote inside a
// quoted field has just been read.
constexpr int FieldBegun = 2;
constexpr int FieldMightHaveEnded = 3;

int sinEspacios(unsigned char) { return 0; } // blanks are part of the text

// The length of the longest start of s made of whole, valid UTF-8 sequences. malo is set when
// the sequence that follows it is invalid (rather than merely cut by the end of s).
qsizetype prefijoUtf8(const unsigned char *s, qsizetype n, bool &malo)
{
    // i stays on a sequence boundary, which lets callers carry the rest over to the next piece.
    // malo is not cleared here, so it must come in false.
    qsizetype i = 0;
    while (i < n) {
        // ASCII goes by eight bytes at a time: the mask tests the top bit of each, and one that is
        // set leaves the rest to the slower path. memcpy is used because s + i need not be aligned
        // for a 64-bit read.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const utf8::Caracter c = utf8::leer(s + i, n - i);
        if (c.longitud < 0)
            return i; // cut by the end of the piece
        if (c.longitud == 0) {
            malo = true;
            return i;
        }
        i += c.longitud;
    }
    return i;
}

int caracteres(const char *data, qsizetype length)
{
    // Continuation bytes have the form 10xxxxxx and are left out, so «año», four bytes long,
    // counts 3.
    int count = 0;
    for (qsizetype i = 0; i < length; ++i) {
        if ((static_cast<unsigned char>(data[i]) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// The cells of a header line under a separator, with their blanks and quotes taken off.
QStringList celdas(QByteArrayView line, char separador)
{
    QStringList cells;
    QByteArray cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a doubled quote stands for one and a single one closes them; until then
        // the separator is text. Under ';', «"a;b";c» gives «a;b» and «c».
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separador && !quoted) {
            cells << QString::fromUtf8(cell).trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no separator after it, so it is added here even when empty: «a,» gives two
    // cells.
    cells << QString::fromUtf8(cell).trimmed();
    return cells;
}

} // namespace

// Windows-1252's letters between 0x80 and 0x9F; the five it leaves out stay control codes.
constexpr char16_t Windows1252Alto[32]
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

void windows1252(QByteArrayView bytes, QByteArray &out)
{
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            out += byte;
            continue;
        }
        // From 0xA0 up the byte is the code point itself. Byte 0xF1 (ñ) takes the two-byte branch
        // as C3 B1, and 0x80 (€, 0x20AC) the three-byte one as E2 82 AC.
        const char16_t u = c < 0xA0 ? Windows1252Alto[c - 0x80] : c;
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

// Nothing is read yet. The device is held by reference and has to outlive the reader.
LectorCsv::LectorCsv(QIODevice &device, char separador, QStringList columnas)
    : m_device(device)
    , m_separador(separador)
    , m_columnas(std::move(columnas))
{
}

LectorCsv::~LectorCsv()
{
    // csv_free needs a parser that csv_init has set up, which is what the flag records; a reader
    // that was never run skips this.
    if (m_parserListo)
        csv_free(&m_parser);
}

QStringList LectorCsv::avisos() const
{
    if (m_codificacion == Codificacion::Windows1252)
        return { QStringLiteral("se ha leído como Windows-1252, porque no está en UTF-8") };
    return {};
}

QString LectorCsv::comoSeLeyo() const
{
    return QStringLiteral("; se ha leído con %1 como separador").arg(nombreSeparador(m_separador));
}

QString LectorCsv::nombreSeparador(char separador)
{
    switch (separador) {
    case ';':
        return QStringLiteral("punto y coma");
    case '\t':
        return QStringLiteral("tabulador");
    default:
        return QStringLiteral("coma");
    }
}

void LectorCsv::detectarCodificacion()
{
    // peek leaves the bytes in the device, so a file without a mark loses nothing. A mark that is
    // found is skipped, or it would end up in the first header cell.
    const QByteArray start = m_device.peek(3);
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) {
        const bool big = start.startsWith("\xFE\xFF");
        m_codificacion = Codificacion::Utf16;
        m_utf16 = QStringDecoder(big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        m_device.skip(2);
        return;
    }
    if (start.startsWith("\xEF\xBB\xBF"))
        m_device.skip(3);
    // The check below reads to the end and then goes back, which a pipe cannot do; convertir
    // checks such a device piece by piece instead.
    if (m_device.isSequential())
        return; // read as UTF-8; a byte that is not is reported where it stands
    // Text that is not UTF-8 from end to end is what a Spanish spreadsheet saves by default.
    const qint64 from = m_device.pos();
    QByteArray piece;
    QByteArray carry;
    bool malo = false;
    while (!malo) {
        piece = carry + m_device.read(Pedazo);
        // Nothing new was read. Bytes still in carry are then a sequence cut short by the end of
        // the file, which is not valid UTF-8 either.
        if (piece.size() == carry.size()) {
            malo = !carry.isEmpty();
            break;
        }
        const qsizetype valid = prefijoUtf8(
            reinterpret_cast<const unsigned char *>(piece.constData()), piece.size(), malo);
        // A character split between two pieces is tested whole on the next turn: C3 at the end of
        // one joins B1 at the start of the other.
        carry = piece.mid(valid);
    }
    if (malo)
        m_codificacion = Codificacion::Windows1252;
    // from lies after any byte-order mark, so the real reading does not meet it again.
    m_device.seek(from);
}

int LectorCsv::elegirSeparador(QByteArrayView cabecera)
{
    int bestKnown = 0;
    while (!cabecera.isEmpty() && (cabecera.back() == '\n' || cabecera.back() == '\r'))
        cabecera.chop(1);
    int best = -1;
    // A later candidate wins only with a higher score, so a tie stays with the earlier one. best
    // starts at -1, so m_separador is overwritten even when no cell is known; the count returned
    // tells the caller so.
    for (const char candidate : { ',', ';', '\t' }) {
        int known = 0;
        for (const QString &cell : celdas(cabecera, candidate)) {
            for (const QString &column : std::as_const(m_columnas)) {
                if (cell.compare(column, Qt::CaseInsensitive) == 0) {
                    ++known;
                    break;
                }
            }
        }
        const auto count
            = static_cast<int>(std::count(cabecera.begin(), cabecera.end(), candidate));
        // Names the header knows weigh most; the separator seen most often decides the rest.
        const int score = known * 100000 + std::min(count, 99999);
        // The cap on count keeps it below the worth of one known name. With Pregunta and Respuesta
        // among the columns, «Pregunta;Respuesta» scores 200001 under ';' and 0 under ','.
        if (score > best) {
            best = score;
            bestKnown = known;
            m_separador = candidate;
        }
    }
    return bestKnown;
}

void LectorCsv::campo(void *data, size_t length, void *self)
{
    auto *lector = static_cast<LectorCsv *>(self);
    // linea opens the row at the first character of a line, but the parser also ends a row at a CR
    // alone, so another row can begin within the same line. That one is opened here.
    if (!lector->m_abierta) {
        lector->m_inicio = lector->m_linea;
        lector->m_abierta = true;
    }
    // Nothing may be thrown through the parser's C code: the line's end reports it.
    if (length > static_cast<size_t>(MayorCampo)) {
        // Dropping the field leaves the row one short, but linea throws on the flag before the row
        // can be handed over.
        lector->m_demasiadoLargo = true;
        return;
    }
    const qsizetype start = lector->m_bytes.size();
    const auto *bytes = static_cast<const char *>(data);
    if (length == 0 || !std::memchr(bytes, '\r', length)) {
        lector->m_bytes.append(bytes, static_cast<qsizetype>(length));
    } else {
        // A line break inside a cell is kept as the windows keep one: \n, whatever the file
        // wrote (CRLF, or a CR alone).
        for (size_t i = 0; i < length; ++i) {
            // A CR before an LF is dropped, as the LF is copied on the next turn. «a\r\nb» and
            // «a\rb» both end as «a\nb».
            if (bytes[i] != '\r')
                lector->m_bytes.append(bytes[i]);
            else if (i + 1 >= length || bytes[i + 1] != '\n')
                lector->m_bytes.append('\n');
        }
    }
    // Offsets are stored rather than pointers, because m_bytes may move in memory as it grows.
    lector->m_campos.emplace_back(start, lector->m_bytes.size() - start);
}

void LectorCsv::finDeFila(int, void *self)
{
    auto *lector = static_cast<LectorCsv *>(self);
    // m_campos holds the fields of all the rows still waiting, so this row's share is the total
    // less theirs: with 5 fields stored and a first row of 3, the second has 2.
    int before = 0;
    for (const Fin &fin : lector->m_filas)
        before += fin.campos;
    lector->m_filas.push_back(
        { static_cast<int>(lector->m_campos.size()) - before, lector->m_inicio });
    lector->m_abierta = false;
}

void LectorCsv::fallo(const char *data, qsizetype length, size_t parsed)
{
    // parsed counts the bytes accepted, so the offending one comes next: in «"a"b» it is 3 and the
    // column is 4. Counting characters rather than bytes keeps the column right after accented
    // letters.
    const int column = caracteres(data, static_cast<qsizetype>(parsed)) + 1;
    const int error = csv_error(&m_parser);
    if (error == CSV_ENOMEM || error == CSV_ETOOBIG)
        throw ErrorLectura { m_linea, column,
            QStringLiteral("no hay memoria para leer un campo tan largo") };
    const auto at = static_cast<qsizetype>(parsed);
    QString what = at < length ? QString::fromUtf8(data + at, 1) : QString();
    // The state the parser stopped in tells the two syntax errors apart: text after a closing
    // quote, or a quote inside an unquoted field.
    if (m_parser.pstate == FieldMightHaveEnded)
        throw ErrorLectura { m_linea, column,
            QStringLiteral("el texto CSV no es válido: tras cerrar las comillas de un campo "
                           "viene «%1» en lugar del separador (%2) o del fin de la línea; las "
                           "comillas de dentro de un campo se escriben dobles (\"\")")
                .arg(what, nombreSeparador(m_separador)) };
    throw ErrorLectura { m_linea, column,
        QStringLiteral("el texto CSV no es válido: hay unas comillas en medio de un campo que no "
                       "empieza por comillas; un campo con comillas va entero entre comillas, y "
                       "las de dentro se escriben dobles (\"\")") };
}

void LectorCsv::campoDemasiadoLargo() const
{
    // While the row is open its first line is named, since an unclosed quote can lie many lines
    // above the one being read.
    throw ErrorLectura { m_abierta ? m_inicio : m_linea, 0,
        QStringLiteral("un campo pasa de 1 MiB (1.048.576 bytes): ninguna pregunta, respuesta "
                       "o nombre es tan largo; ¿falta cerrar unas comillas?") };
}

void LectorCsv::linea(const char *data, qsizetype length, bool whole)
{
    // A blank line opens no row, so m_inicio is left for the first line with text.
    if (!m_abierta) {
        for (qsizetype i = 0; i < length; ++i) {
            if (data[i] != '\n' && data[i] != '\r') {
                m_inicio = m_linea;
                m_abierta = true;
                break;
            }
        }
    }
    const auto size = static_cast<size_t>(length);
    const size_t parsed = csv_parse(&m_parser, data, size, campo, finDeFila, this);
    // Both tests are needed: the flag is for a field that has ended, entry_pos for one still
    // growing in the parser's buffer.
    if (m_demasiadoLargo || m_parser.entry_pos > static_cast<size_t>(MayorCampo))
        campoDemasiadoLargo();
    if (parsed != size)
        fallo(data, length, parsed);
    // Part of a line is not counted, or later line numbers would run ahead.
    if (whole)
        ++m_linea;
}

void LectorCsv::entregarFilas(const std::function<void(const Fila &)> &porFila)
{
    if (m_filas.empty())
        return;
    qsizetype first = 0;
    for (const Fin &fin : m_filas) {
        // The pointers given to Fila lead into buffers that are cut further down, so they hold
        // good only during the call.
        porFila(Fila(fin.linea, m_bytes.constData(), m_campos.data() + first, fin.campos));
        first += fin.campos;
    }
    // Fields of a row still being read stay for the next piece.
    const qsizetype keepFrom = first < static_cast<qsizetype>(m_campos.size())
        ? m_campos[static_cast<size_t>(first)].first
        : m_bytes.size();
    // With fields at 0, 2 and 3, of which the first two made a row, first is 2 and keepFrom is 3:
    // the third field moves to offset 0 and three bytes go from the front of m_bytes.
    m_campos.erase(m_campos.begin(), m_campos.begin() + first);
    for (auto &[start, length] : m_campos)
        start -= keepFrom;
    m_bytes.remove(0, keepFrom);
    m_filas.clear();
}

void LectorCsv::convertir(QByteArrayView bytes, bool final)
{
    switch (m_codificacion) {
    case Codificacion::Windows1252:
        windows1252(bytes, m_texto);
        return;
    case Codificacion::Utf16:
        // The decoder keeps its state between calls, so a unit split by the end of a piece is
        // joined on the next one.
        m_texto += QString(m_utf16.decode(bytes)).toUtf8();
        return;
    case Codificacion::Utf8:
        break;
    }
    if (!m_device.isSequential()) {
        m_texto += bytes; // checked from end to end before reading
        return;
    }
    QByteArray piece = m_resto + bytes.toByteArray();
    bool malo = false;
    const qsizetype valid = prefijoUtf8(
        reinterpret_cast<const unsigned char *>(piece.constData()), piece.size(), malo);
    // A cut sequence normally waits in m_resto, but on the last call nothing can complete it, so
    // it is refused as well.
    if (malo || (final && valid < piece.size()))
        throw ErrorLectura { m_linea, 0, QStringLiteral("el archivo no está en UTF-8") };
    m_texto += QByteArrayView(piece).first(valid);
    m_resto = piece.mid(valid);
}

// The members carry the state from one piece to the next and are not reset here, so an object
// serves for one reading.
bool LectorCsv::leer(
    const std::function<void(const Fila &)> &porFila, const std::function<bool(qint64)> &pedazo)
{
    detectarCodificacion();
    // CSV_STRICT makes a misplaced quote an error instead of text, and CSV_STRICT_FINI makes
    // csv_fini fail inside open quotes. The messages of fallo and the last throw below depend on
    // them.
    if (csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw ErrorLectura { 1, 0, QStringLiteral("no hay memoria para leer el archivo") };
    m_parserListo = true;
    csv_set_space_func(&m_parser, sinEspacios);

    qint64 read = 0;
    QByteArray piece(Pedazo, Qt::Uninitialized);
    bool final = false;
    // Where the last field that opened quotes started, for a file that ends inside them.
    int quoteLine = 0;
    int quoteColumn = 0;
    while (!final) {
        const qint64 got = m_device.read(piece.data(), Pedazo);
        if (got < 0)
            throw ErrorLectura { m_linea, 0,
                QStringLiteral("no se puede leer: %1").arg(m_device.errorString()) };
        // A read of no bytes marks the end. The rest of the loop still runs, so that a last line
        // without a newline is parsed.
        final = got == 0;
        read += got;
        convertir(QByteArrayView(piece.constData(), got), final);
        qsizetype start = 0;
        while (start < m_texto.size()) {
            const auto *newline = static_cast<const char *>(
                std::memchr(m_texto.constData() + start, '\n', m_texto.size() - start));
            if (!newline && !final) {
                // A line that goes on and on is read as it comes, so that a field too long is
                // found without holding all of it.
                if (m_primera && m_texto.size() - start > MayorCampo)
                    throw ErrorLectura { 1, 0,
                        QStringLiteral("la cabecera pasa de 1 MiB sin terminar la línea: no es "
                                       "una hoja de cálculo") };
                // Later lines can go to the parser in parts, as it keeps its state between calls.
                // The first cannot, because elegirSeparador needs all of it.
                if (!m_primera && m_texto.size() - start > Pedazo) {
                    linea(m_texto.constData() + start, m_texto.size() - start, false);
                    entregarFilas(porFila);
                    start = m_texto.size();
                }
                break;
            }
            const qsizetype end = newline ? newline - m_texto.constData() + 1 : m_texto.size();
            const char *data = m_texto.constData() + start;
            if (m_primera) {
                m_primera = false;
                // A first line that names no column may be a title above the header.
                if (m_separador == 0)
                    m_otraVez = elegirSeparador(QByteArrayView(data, end - start)) == 0;
                csv_set_delim(&m_parser, static_cast<unsigned char>(m_separador));
            } else if (m_otraVez && !m_abierta) {
                m_otraVez = false;
                // The second try waits for the first row to close, since a quoted title can take
                // several lines. elegirSeparador overwrites the separator even when it knows no
                // cell, so the first choice is kept to be put back.
                const char before = m_separador;
                if (elegirSeparador(QByteArrayView(data, end - start)) == 0)
                    m_separador = before;
                csv_set_delim(&m_parser, static_cast<unsigned char>(m_separador));
            }
            // Read before linea changes it: a field already open began on an earlier line, so this
            // one is not searched for its quote.
            const bool wasInside = m_parser.pstate == FieldBegun && m_parser.quoted;
            linea(data, end - start);
            if (!wasInside && m_parser.pstate == FieldBegun && m_parser.quoted) {
                // The field that stays open began on this line: find its quote.
                bool inside = false;
                bool fieldStart = true;
                for (qsizetype i = 0; i < end - start; ++i) {
                    const char c = data[i];
                    if (!inside) {
                        if (c == '"' && fieldStart) {
                            inside = true;
                            quoteLine = m_linea - 1;
                            quoteColumn = caracteres(data, i) + 1;
                        }
                        fieldStart = c == m_separador;
                    } else if (c == '"') {
                        if (i + 1 < end - start && data[i + 1] == '"')
                            ++i;
                        else
                            inside = false;
                    }
                }
            }
            entregarFilas(porFila);
            start = end;
        }
        m_texto.remove(0, start);
        // Stopping here skips csv_fini, so an unfinished row is dropped without an error.
        if (!final && pedazo && !pedazo(read))
            return false;
    }
    if (m_primera)
        csv_set_delim(&m_parser, static_cast<unsigned char>(m_separador ? m_separador : ','));
    // Ends a last row that had no newline. Its fields come through the same callbacks, which is
    // why entregarFilas is called once more.
    if (csv_fini(&m_parser, campo, finDeFila, this) != 0)
        throw ErrorLectura { quoteLine > 0 ? quoteLine : m_inicio, quoteColumn,
            QStringLiteral("el texto CSV no es válido: unas comillas que se abren aquí no se "
                           "cierran antes del fin del archivo") };
    entregarFilas(porFila);
    if (m_separador == 0)
        m_separador = ',';
    if (pedazo)
        pedazo(read);
    return true;
}

} // namespace store::catalogo
