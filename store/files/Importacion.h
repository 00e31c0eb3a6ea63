// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The import's walk through its files (Catalogo.cpp) and the checks of each row
// (ComprobarFilas.cpp): what both see of one import. Only the catalogue's files include it.
#pragma once

#include "Catalogo.h"
#include "Comprobaciones.h"
#include "Escritores.h"
#include "Huellas.h"
#include "Lector.h"
#include "store/connection/Schema.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class QIODevice;

namespace store::catalogo::detalle {

// The columns an import knows, in this order.
enum Columna {
    CTipo,
    CID,
    CNombre,
    CNota,
    CPregunta,
    CRespuestaValida,
    CRespuesta1,
    CRespuesta2,
    CRespuesta3,
    CTema,
    CGrupo,
    CJugador,
    CActivo,
    CPuntuacion,
    CImagen,
    Columnas
};

inline const QStringList &nombresColumnas()
{
    static const QStringList names = { QStringLiteral("Tipo"), QStringLiteral("ID"),
        QStringLiteral("Nombre"), QStringLiteral("Nota"), QStringLiteral("Pregunta"),
        QStringLiteral("RespuestaValida"), QStringLiteral("Respuesta1"),
        QStringLiteral("Respuesta2"), QStringLiteral("Respuesta3"), QStringLiteral("Tema"),
        QStringLiteral("Grupo"), QStringLiteral("Jugador"), QStringLiteral("Activo"),
        QStringLiteral("Puntuacion"), QStringLiteral("Imagen") };
    return names;
}

constexpr std::array<Columna, 7> ColumnasPregunta
    = { CPregunta, CRespuestaValida, CRespuesta1, CRespuesta2, CRespuesta3, CTema, CGrupo };

// At most this many problems are kept for the list; the rest are only counted.
constexpr qsizetype ProblemasGuardados = 100000;

inline QString texto(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

inline QString citado(QByteArrayView bytes)
{
    return QStringLiteral("«%1»").arg(visible(texto(bytes)));
}

// The widths the tables' field definitions give.
inline const int AnchoIdTema = schema::fieldSize(schema::temaFields(), QStringLiteral("ID"));
inline const int AnchoNombreTema
    = schema::fieldSize(schema::temaFields(), QStringLiteral("Nombre"));
inline const int AnchoNotaTema = schema::fieldSize(schema::temaFields(), QStringLiteral("Nota"));
inline const int AnchoJugador
    = schema::fieldSize(schema::jugadorFields(), QStringLiteral("Jugador"));

struct Fuente {
    QString nombre;
    QIODevice *device = nullptr;
};

// Where a topic was defined: a line of one of the files, or the database (archivo -1).
struct TemaVisto {
    QByteArray nombre;
    QByteArray nota;
    int archivo = -1;
    int linea = 0;
};

struct Lugar {
    int archivo;
    int linea;
};

// Leaves the file being read: its header cannot be used.
struct CabeceraMala { };

class Importacion final {
public:
    Importacion(QSqlDatabase &db, const Opciones &opciones);

    // problemas: those of the files that could not be opened; the rest are still checked.
    Resumen ejecutar(const QList<Fuente> &fuentes, const QList<Problema> &problemas = {});

private:
    void empezar();
    void abandonar();
    void seguir(qint64 hecho);
    void cargarGuardados();

    // The ID of the topic with this name (in any case); empty when there is none.
    QByteArray idPorNombre(QByteArrayView nombre);
    static QByteArray claveJugador(QByteArrayView nombre, qint64 puntuacion);
    void problema(int linea, const QString &motivo, int columna = 0);
    void diferencia(const QString &value, const QString &closest);
    void archivo(int index, QIODevice &device);

    // The first row's cells that hold text, for a title row above the header.
    static QString titulo(const Fila &fila);
    void cabecera(const Fila &fila);
    void fila(const Fila &fila);
    [[nodiscard]] QByteArrayView valor(Columna c) const;

    // PostgreSQL cannot keep U+0000, and its ODBC driver cuts the text there without a word.
    bool sinNulos(std::initializer_list<Columna> columns);
    QString lugar(const TemaVisto &tema) const;
    void tema();
    void pregunta();
    // The picture the row's Imagen column names, checked; empty, with the row's problem said,
    // when it cannot be used.
    std::optional<Imagen> imagenDeFila(int linea, const QString &nombre);
    // The picture a question bank carries in the row, checked; empty, with a note that it was
    // left out, when it cannot be used.
    std::optional<Imagen> imagenEnLinea(int linea, QByteArrayView base64);
    void jugador();

    // Questions whose topic came neither from the database nor from any of the files.
    void temasQueFaltan();
    QList<Problema> ordenados() const;
    QStringList notas() const;

    enum class Tipo { Temas, Preguntas, Jugadores, Mixto };
    QSqlDatabase &m_db;
    const Opciones &m_opciones;
    QStringList m_nombres;
    qint64 m_temasGuardados = 0;
    bool m_faltanTemas = false;
    qint64 m_total = 0;
    qint64 m_hecho = 0;
    bool m_transaccion = false;
    std::optional<QString> m_sinImagenes; // why the database keeps no pictures, once asked
    std::unique_ptr<Escritor> m_escritor;
    Resumen m_resumen;
    QList<Problema> m_problemas;
    qsizetype m_totalProblemas = 0;
    int m_diferencias = 0;
    int m_soloBlancos = 0;
    QHash<QByteArray, TemaVisto> m_temas;
    struct Faltan {
        QList<Lugar> lugares;
        qint64 filas = 0;
    };
    QHash<QByteArray, Faltan> m_faltan;
    QSet<QByteArray> m_jugadores;
    Huellas m_huellas;
    Huella m_huella;
    QByteArray m_ultimoTema;
    QByteArray m_temaPorDefecto;
    QByteArray m_grupoPorDefecto;
    QByteArray m_temaHallado;
    QHash<QString, QByteArray> m_idsPorNombre;
    // The file being read.
    int m_archivo = 0;
    Lector *m_lector = nullptr;
    bool m_cabecera = true;
    int m_primeraFila = 0; // the line of the file's first row
    std::optional<std::pair<int, QString>> m_titulo; // a title row read above the header
    int m_ancho = 0;
    std::array<int, Columnas> m_columna {};
    Tipo m_tipo = Tipo::Temas;
    const Fila *m_fila = nullptr;
};

} // namespace store::catalogo::detalle
