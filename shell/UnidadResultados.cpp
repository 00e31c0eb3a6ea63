// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnidadResultados.h"

#include "store/connection/Schema.h"
#include "store/operations/Database.h"
#include "ui_UnidadResultados.h"
#include "widgets/ErrorBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <utility>

namespace {

using store::resultados::Tipo;

// Compared with the current index of Listas, so the order of the tabs must match. BExportarClick
// picks its file name by the same numbers.
enum Pestana { Preguntas = 0, Jugadores = 1, Clasificacion = 2 };

// The periods offered, the named ones first; the last is chosen by its two dates.
const char *const periodos[] = { "esta semana", "este mes", "este curso", "entre fechas" };
// Index of the last entry of periodos. The indexes below it are cast to Tipo in periodo(), so a
// named period added or moved there needs the same change in Tipo and here.
constexpr int EntreFechas = 3;

// The column of names takes the room left; the others fit their texts.
void llenar(QTableWidget *tabla, const QStringList &titulos, const QList<QStringList> &filas,
    const QList<int> &numericas, int ancha)
{
    // clear() drops the old cells and headers but keeps the table's dimensions, so both counts are
    // set again for the new rows.
    tabla->clear();
    tabla->setColumnCount(static_cast<int>(titulos.size()));
    tabla->setHorizontalHeaderLabels(titulos);
    tabla->setRowCount(static_cast<int>(filas.size()));
    for (int row = 0; row < filas.size(); ++row) {
        for (int column = 0; column < filas[row].size(); ++column) {
            auto *item = new QTableWidgetItem(filas[row][column]);
            if (numericas.contains(column))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item, and deletes it at the next clear().
            tabla->setItem(row, column, item);
        }
    }
    tabla->resizeColumnsToContents();
    for (int column = 0; column < tabla->columnCount(); ++column)
        tabla->horizontalHeader()->setSectionResizeMode(
            column, column == ancha ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

// An answer can outlast its player: with no name left, id 7 reads "(jugador 7, ya no está)".
QString nombre(const store::resultados::FilaJugador &fila)
{
    return fila.jugador.isEmpty() ? QStringLiteral("(jugador %1, ya no está)").arg(fila.id)
                                  : fila.jugador;
}

} // namespace

// Fills the choices before connecting any signal, so setting them up reads nothing from the store.
// The lists stay empty until Leer() is called.
TFormResultados::TFormResultados(store::Database &datos, Jugar jugar, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormResultados>())
    , m_datos(datos)
    , m_jugar(std::move(jugar))
    , m_hoy(QDate::currentDate())
{
    m_ui->setupUi(this);
    // Closing destroys the window, so it must be created with new and not used by its caller after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FormResultados"));
    for (const char *texto : periodos)
        m_ui->CPeriodo->addItem(QString::fromUtf8(texto));
    m_ui->CPeriodo->setCurrentIndex(static_cast<int>(Tipo::Curso));
    m_ui->CGrupo->addItem(QStringLiteral("Todos los grupos"));
    m_ui->CGrupo->addItems(store::GrupoPregunta());
    for (QDateEdit *edit : { m_ui->EDesde, m_ui->EHasta })
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    for (QTableWidget *tabla : { m_ui->LPreguntas, m_ui->LJugadores, m_ui->LClasificacion }) {
        tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
        tabla->verticalHeader()->hide();
    }
    // Puts the dates of the period chosen above into the two edits, and disables them, as it is a
    // named one.
    fijarHoy(m_hoy);
    connectSignals();
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
TFormResultados::~TFormResultados() = default;

void TFormResultados::connectSignals()
{
    connect(m_ui->CPeriodo, &QComboBox::currentIndexChanged, this, [this] { CPeriodoChange(); });
    connect(m_ui->CGrupo, &QComboBox::currentIndexChanged, this,
        [this] { widgets::guarded([&] { Leer(); }); });
    for (QDateEdit *edit : { m_ui->EDesde, m_ui->EHasta })
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            // Under a named period the dates are only a display, so a change to them counts only
            // when "entre fechas" is chosen.
            if (m_ui->CPeriodo->currentIndex() == EntreFechas)
                widgets::guarded([&] { Leer(); });
        });
    connect(m_ui->Listas, &QTabWidget::currentChanged, this, [this] { mostrar(); });
    connect(m_ui->BExportar, &QPushButton::clicked, this, [this] { BExportarClick(); });
    connect(m_ui->BJugar, &QPushButton::clicked, this, [this] { BJugarClick(); });
    connect(m_ui->BCerrar, &QPushButton::clicked, this, &QDialog::close);
}

void TFormResultados::fijarHoy(const QDate &hoy)
{
    // Must be set before periodo() is called, as named periods are worked out from it. The
    // blockers keep the two setDate calls from each setting off a read, the first with only one
    // end of the period changed. With "entre fechas" chosen, the edits just get their own dates
    // back.
    m_hoy = hoy;
    const QSignalBlocker desde(m_ui->EDesde);
    const QSignalBlocker hasta(m_ui->EHasta);
    const store::Periodo shown = periodo();
    m_ui->EDesde->setDate(shown.desde);
    m_ui->EHasta->setDate(shown.hasta);
    const bool entre = m_ui->CPeriodo->currentIndex() == EntreFechas;
    m_ui->EDesde->setEnabled(entre);
    m_ui->EHasta->setEnabled(entre);
}

store::Periodo TFormResultados::periodo() const
{
    const int index = m_ui->CPeriodo->currentIndex();
    if (index == EntreFechas)
        return { m_ui->EDesde->date(), m_ui->EHasta->date() };
    return store::resultados::periodo(static_cast<Tipo>(index), m_hoy);
}

QString TFormResultados::grupo() const
{
    return m_ui->CGrupo->currentIndex() <= 0 ? QString() : m_ui->CGrupo->currentText();
}

QTableWidget *TFormResultados::lista(int pestana) const
{
    switch (pestana) {
    case Preguntas:
        return m_ui->LPreguntas;
    case Jugadores:
        return m_ui->LJugadores;
    default:
        return m_ui->LClasificacion;
    }
}

void TFormResultados::CPeriodoChange()
{
    widgets::guarded([&] {
        // A named period shows its dates; "entre fechas" starts from them.
        const bool entre = m_ui->CPeriodo->currentIndex() == EntreFechas;
        if (!entre)
            fijarHoy(m_hoy);
        m_ui->EDesde->setEnabled(entre);
        m_ui->EHasta->setEnabled(entre);
        Leer();
    });
}

void TFormResultados::Leer()
{
    // Emptied and drawn before the store is touched: if opening or reading throws, the window
    // shows no rows rather than those of the period chosen before. The exception goes on to the
    // caller, and the signal handlers catch it with widgets::guarded.
    m_preguntas.clear();
    m_jugadores.clear();
    mostrar();
    m_datos.connection.ensureOpen(QStringLiteral("No se pueden leer los resultados."));
    const QSqlDatabase db = m_datos.connection.database();
    const store::Periodo shown = periodo();
    m_preguntas = store::resultados::preguntas(db, shown, grupo(), Limite, m_hoy);
    // The group narrows only the questions; the players, and the standings made from them, cover
    // the whole period whatever group is chosen.
    m_jugadores = store::resultados::jugadores(db, shown, m_hoy);
    mostrar();
}

// Rebuilds the three tables and the state of the buttons from the rows already in memory, without
// reading the store. It also runs on a change of tab, because the export button and the notice
// depend on the tab on show.
void TFormResultados::mostrar()
{
    QList<QStringList> filas;
    // The cells must keep the order of the titles below, since llenar gets its right-aligned and
    // stretched columns by number. A question with 3 right and 1 missed passes 3 out of 4 to tasa.
    for (const auto &fila : std::as_const(m_preguntas))
        filas << QStringList { fila.pregunta.isEmpty()
                ? QStringLiteral("(pregunta %1, ya no está en el catálogo)").arg(fila.clave)
                : fila.pregunta.simplified(),
            fila.grupo, fila.tema,
            store::resultados::tasa(fila.aciertos, fila.aciertos + fila.fallos),
            QString::number(fila.fallos) };
    llenar(m_ui->LPreguntas,
        { QStringLiteral("Pregunta"), QStringLiteral("Grupo"), QStringLiteral("Tema"),
            QStringLiteral("Resultado"), QStringLiteral("Fallos") },
        filas, { 4 }, 0);
    filas.clear();
    for (const auto &fila : std::as_const(m_jugadores))
        filas << QStringList { nombre(fila), QString::number(fila.aciertos),
            QString::number(fila.fallos), QString::number(fila.aciertos + fila.fallos) };
    llenar(m_ui->LJugadores,
        { QStringLiteral("Jugador"), QStringLiteral("Aciertos"), QStringLiteral("Fallos"),
            QStringLiteral("Respuestas") },
        filas, { 1, 2, 3 }, 0);
    filas.clear();
    for (const auto &fila : store::resultados::clasificacion(m_jugadores))
        filas << QStringList { QString::number(fila.puesto), nombre(fila),
            QString::number(fila.puntos), QString::number(fila.total) };
    llenar(m_ui->LClasificacion,
        { QStringLiteral("Puesto"), QStringLiteral("Jugador"), QStringLiteral("Puntos del periodo"),
            QStringLiteral("Puntuación total") },
        filas, { 0, 2, 3 }, 1);

    const bool falladas = std::any_of(
        m_preguntas.cbegin(), m_preguntas.cend(), [](const auto &fila) { return fila.fallos > 0; });
    // A game needs one group and at least one missed question; BJugarClick checks the same again
    // before starting.
    m_ui->BJugar->setEnabled(falladas && !grupo().isEmpty());
    m_ui->BJugar->setToolTip(grupo().isEmpty()
            ? QStringLiteral("Elige un grupo para jugar sus preguntas falladas")
            : QStringLiteral("Empieza una partida de %1 con las preguntas falladas de la lista")
                  .arg(grupo()));
    const int pestana = m_ui->Listas->currentIndex();
    m_ui->BExportar->setEnabled(lista(pestana)->rowCount() > 0);
    if (m_preguntas.isEmpty() && m_jugadores.isEmpty())
        m_ui->LAviso->setText(QStringLiteral("No hay respuestas guardadas en este periodo."));
    else if (pestana == Preguntas && m_preguntas.size() >= Limite)
        m_ui->LAviso->setText(
            QStringLiteral("Se muestran las %1 preguntas más falladas.").arg(Limite));
    else
        m_ui->LAviso->clear();
}

// Writes from the stored rows, not from the table's cells, so texts put together only for display
// in mostrar() are not what is exported.
void TFormResultados::exportarA(const QString &path) const
{
    switch (m_ui->Listas->currentIndex()) {
    case Preguntas:
        store::resultados::guardarCsv(path, store::resultados::csvPreguntas(m_preguntas));
        break;
    case Jugadores:
        store::resultados::guardarCsv(path, store::resultados::csvJugadores(m_jugadores));
        break;
    default:
        store::resultados::guardarCsv(path,
            store::resultados::csvClasificacion(store::resultados::clasificacion(m_jugadores)));
        break;
    }
}

void TFormResultados::BExportarClick()
{
    widgets::guarded([&] {
        const QString nombres[] = { QStringLiteral("preguntas-falladas.csv"),
            QStringLiteral("respuestas-por-jugador.csv"), QStringLiteral("clasificacion.csv") };
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar la lista"),
            nombres[m_ui->Listas->currentIndex()], QStringLiteral("Hojas de cálculo CSV (*.csv)"));
        // The path is empty when the user cancels the dialog, and then nothing is written.
        if (!path.isEmpty())
            exportarA(path);
    });
}

void TFormResultados::BJugarClick()
{
    widgets::guarded([&] {
        QList<qint64> claves;
        for (const auto &fila : std::as_const(m_preguntas)) {
            // Questions listed without a miss are left out: misses of 4, 1 and 0 give the keys of
            // the first two, in list order.
            if (fila.fallos > 0)
                claves << fila.clave;
        }
        if (claves.isEmpty() || grupo().isEmpty() || !m_jugar)
            return;
        const QString elegido = grupo();
        // The window closes before the game starts. WA_DeleteOnClose defers the deletion to the
        // event loop, so m_jugar can still be called here; the group and keys are local copies.
        close();
        m_jugar(elegido, claves);
    });
}
