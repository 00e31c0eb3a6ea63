// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportarArchivos.h"

#include "store/connection/Schema.h"
#include "store/connection/Sql.h"
#include "store/files/Ordenes.h"
#include "store/operations/Database.h"
#include "store/operations/Textos.h"
#include "ui_ImportarArchivos.h"
#include "widgets/ErrorBox.h"
#include "widgets/ImagenPregunta.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using store::catalogo::ImportCancelled;
using store::catalogo::ImportError;
using store::catalogo::Resumen;

// Files from this size on show their progress from the start; smaller ones only if checking
// them takes over a second.
constexpr qint64 Grande = 1 << 20;
// The bad rows the summary lists; the copy button copies them all.
constexpr qsizetype Listadas = 50;

// Drives a progress dialog from the import's own callback: the program has one thread, so the
// window is kept alive by processing events between pieces of the file.
class Progreso final {
public:
    // The clock starts here for the one-second rule in operator(). Grande is 1,048,576, so a total
    // of that size or more opens the dialog at once.
    Progreso(QWidget *parent, QString texto, qint64 total)
        : m_parent(parent)
        , m_texto(std::move(texto))
    {
        m_clock.start();
        if (total >= Grande)
            crear();
    }
    // The parent would delete the dialog only when it goes itself; deleting it here takes it off
    // the screen as soon as the phase ends, also when an exception ends it. With no dialog the
    // pointer is null and nothing happens.
    ~Progreso() { delete m_dialog; }
    Progreso(const Progreso &) = delete;
    Progreso &operator=(const Progreso &) = delete;

    // The result says whether to go on: false once the user has pressed Cancelar, true while there
    // is no dialog to cancel.
    bool operator()(qint64 hecho, qint64 total)
    {
        if (!m_dialog && m_clock.elapsed() >= 1000)
            crear();
        if (!m_dialog)
            return true;
        // Scaled to the dialog's range of 0 to 1000: 512 of 2048 gives 250. A total of zero shows
        // 0 instead of dividing by it.
        m_dialog->setValue(total > 0 ? static_cast<int>(hecho * 1000 / total) : 0);
        // Repaints and the click on Cancelar are delivered here, so wasCanceled has to be read
        // afterwards. Other windows' events run here too, in the middle of the import.
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

private:
    void crear()
    {
        m_dialog = new QProgressDialog(m_texto, QStringLiteral("Cancelar"), 0, 1000, m_parent);
        m_dialog->setObjectName(QStringLiteral("ProgresoImportacion"));
        m_dialog->setWindowTitle(QStringLiteral("Importar archivos"));
        // Modal for the whole program: the game windows are top-level windows of their own.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // By default QProgressDialog resets and hides itself on reaching its maximum, but work may
        // remain after the last piece; the destructor is what closes it.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
        // Lets the new dialog paint before the work takes the thread again.
        QCoreApplication::processEvents();
    }

    QWidget *m_parent;
    QString m_texto;
    QElapsedTimer m_clock;
    QProgressDialog *m_dialog = nullptr;
};

// The questions left out that the summary lists; the rest are counted.
constexpr qsizetype OmitidasListadas = 12;

QString resumenDe(const Resumen &resumen)
{
    QStringList lines;
    const QString repetidas = resumen.repetidas();
    if (!repetidas.isEmpty())
        lines << repetidas.left(1).toUpper() + repetidas.mid(1) + QLatin1Char('.');
    for (const QString &aviso : resumen.avisos)
        lines << aviso + QLatin1Char('.');
    if (!resumen.omitidas.isEmpty()) {
        lines << QStringLiteral("Sin importar, porque Sabelot no tiene sitio para ellas: %1:")
                     .arg(store::cuentaEnMiles(resumen.omitidas.size(), QStringLiteral("pregunta"),
                         QStringLiteral("preguntas")));
        // With 15 questions left out, 12 are listed and the line after the loop counts the other
        // 3.
        for (qsizetype i = 0; i < resumen.omitidas.size() && i < OmitidasListadas; ++i) {
            // A copy, so that shortening the file name leaves the summary's own entry with its
            // path.
            store::catalogo::Problema p = resumen.omitidas[i];
            p.archivo = QFileInfo(p.archivo).fileName();
            lines << QStringLiteral("  ") + p.texto();
        }
        if (resumen.omitidas.size() > OmitidasListadas)
            lines << QStringLiteral("  … y %1 más.")
                         .arg(store::miles(resumen.omitidas.size() - OmitidasListadas));
    }
    return lines.join(QLatin1Char('\n'));
}

// A path as the summary shows it: the file's name (the list that is copied keeps the path).
QString soloNombres(QString text, const QStringList &rutas)
{
    // Replaces each path exactly as it was given, wherever it appears: "/datos/x.csv" becomes
    // "x.csv".
    for (const QString &ruta : rutas)
        text.replace(ruta, QFileInfo(ruta).fileName());
    return text;
}

QString filas(qsizetype n)
{
    return store::cuenta(n, QStringLiteral("fila"), QStringLiteral("filas"));
}

// For files of another program's format: the topic and group of their questions that name
// none, and what is done with more than three options. False when the user cancels.
bool preguntarTemaYGrupo(QWidget *parent, const QSqlDatabase &db, const QStringList &rutas,
    shell::OpcionesImportacion &opciones)
{
    // Either one given beforehand is enough to skip the question, and recortar then stays as the
    // caller set it.
    if (!opciones.tema.isEmpty() || !opciones.grupo.isEmpty())
        return true;
    QStringList formatos;
    for (const QString &ruta : rutas) {
        const QString formato = store::catalogo::formatoDe(ruta);
        // Each format is named once however many files have it. CSV files and those with no format
        // found ask nothing, and when no others are left the dialog is not shown.
        if (!formato.isEmpty() && formato != QLatin1String("CSV") && !formatos.contains(formato))
            formatos << formato;
    }
    if (formatos.isEmpty())
        return true;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpcionesBanco"));
    dialog.setWindowTitle(QStringLiteral("Importar preguntas"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *intro = new QLabel(
        QStringLiteral("Un archivo %1 no dice el grupo de sus preguntas, y quizá tampoco su "
                       "tema: elige los que tendrán las que no lo digan. Una categoría del "
                       "archivo nombra el tema por su ID o por su nombre.")
            .arg(formatos.join(QStringLiteral(" o "))),
        &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    auto *tema = new QComboBox(&dialog);
    tema->setObjectName(QStringLiteral("ComboTema"));
    // The empty data is what opciones.tema receives if this entry stays selected: no topic for the
    // questions that name none.
    tema->addItem(QStringLiteral("(el de su categoría)"), QString());
    QSqlQuery temas
        = store::sql::run(db, QStringLiteral("select ID, Nombre from tema order by ID"));
    // The label joins ID and name for the reader, but just the ID is kept as data and handed to
    // the import.
    while (store::sql::next(temas))
        tema->addItem(
            QStringLiteral("%1 — %2").arg(temas.value(0).toString(), temas.value(1).toString()),
            temas.value(0).toString());
    auto *grupo = new QComboBox(&dialog);
    grupo->setObjectName(QStringLiteral("ComboGrupo"));
    // No empty choice is added, unlike for the topic, so the first group is preselected and the
    // answer carries a group.
    grupo->addItems(store::GrupoPregunta());
    form->addRow(QStringLiteral("&Tema:"), tema);
    form->addRow(QStringLiteral("&Grupo:"), grupo);
    layout->addLayout(form);
    auto *recortar = new QCheckBox(QStringLiteral("Con más de tres opciones, quedarse con la "
                                                  "correcta y las dos primeras incorrectas"),
        &dialog);
    recortar->setObjectName(QStringLiteral("CasillaRecortar"));
    layout->addWidget(recortar);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *seguir
        = buttons->addButton(QStringLiteral("&Seguir"), QDialogButtonBox::AcceptRole);
    seguir->setObjectName(QStringLiteral("BotonSeguir"));
    seguir->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("BotonCancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling, or closing the window, leaves opciones untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read before returning: the widgets are children of the local dialog and are destroyed with
    // it.
    opciones.tema = tema->currentData().toString();
    opciones.grupo = grupo->currentText();
    opciones.recortar = recortar->isChecked();
    return true;
}

} // namespace

// The outcome of a check without errors. Importar is offered only when there is something new, and
// accepting this dialog is what lets importarArchivos go on to store.
ResumenImportacion::ResumenImportacion(
    const Resumen &resumen, const QStringList &rutas, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ResumenImportacion>())
{
    m_ui->setupUi(this);
    const bool nuevo = resumen.temas + resumen.preguntas + resumen.jugadores > 0;
    QString texto = nuevo
        ? QStringLiteral("Se importarán %1.").arg(resumen.importados())
        : QStringLiteral("No hay nada nuevo que importar: todas las filas ya están en la base de "
                         "datos.");
    const QString more = resumenDe(resumen);
    if (!more.isEmpty())
        texto += QLatin1Char('\n') + more;
    if (nuevo)
        texto += QStringLiteral("\n\nNada se guarda hasta que pulses Importar; entonces se guarda "
                                "todo de una vez.");
    // The empty list of problems makes mostrar choose the information icon and hide the list.
    mostrar(soloNombres(texto, rutas), {}, nuevo);
}

// The outcome when the files cannot be opened, checked or stored. It passes false for
// puedeImportar, so the window has no button that accepts. The text names whole files and single
// rows apart, since each is put right differently.
ResumenImportacion::ResumenImportacion(
    const ImportError &error, const QStringList &rutas, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ResumenImportacion>())
{
    m_ui->setupUi(this);
    const Resumen &resumen = error.resumen();
    // Problems of a whole file (one that cannot be read, a workbook) are no rows.
    const auto deArchivo = static_cast<qsizetype>(std::count_if(error.problemas().begin(),
        error.problemas().end(), [](const store::catalogo::Problema &p) { return p.linea <= 0; }));
    // What the total counts beyond whole-file problems is rows: 7 in total with 2 of files leaves
    // 5.
    const qsizetype deFila = error.total() - deArchivo;
    QString texto;
    if (deArchivo == 0)
        texto = QStringLiteral("No se importará nada: %1 con problemas. Corrígelas en la hoja "
                               "de cálculo y vuelve a importar los archivos.")
                    .arg(deFila == 1 ? QStringLiteral("hay 1 fila")
                                     : QStringLiteral("hay %1 filas").arg(deFila));
    else
        texto = QStringLiteral("No se importará nada: %1%2. Corrígelo y vuelve a importar los "
                               "archivos.")
                    .arg(deArchivo == 1
                            ? QStringLiteral("1 archivo no se puede importar")
                            : QStringLiteral("%1 archivos no se pueden importar").arg(deArchivo),
                        deFila == 0 ? QString()
                                    : QStringLiteral(" y hay %1 con problemas").arg(filas(deFila)));
    texto += QStringLiteral("\nLas demás filas están bien: %1.").arg(resumen.importados());
    const QString more = resumenDe(resumen);
    if (!more.isEmpty())
        texto += QLatin1Char('\n') + more;
    for (const QString &nota : error.notas())
        texto += QStringLiteral("\n\n") + nota;
    // Kept in the object because the copy button reads it on a later click, when the error passed
    // in may be gone.
    m_lineas = error.lineas();
    QStringList shown;
    for (const store::catalogo::Problema &p : error.problemas()) {
        if (shown.size() == Listadas)
            break;
        store::catalogo::Problema named = p;
        named.archivo = QFileInfo(p.archivo).fileName();
        shown << named.texto();
    }
    // With 63 problems, 50 lines are shown and this one counts 13 more; with exactly 50 it is not
    // added.
    if (error.total() > shown.size())
        shown << QStringLiteral("… y %1 más: «Copiar la lista» las copia todas.")
                     .arg(filas(error.total() - shown.size()));
    // The names are shortened over the finished text, which covers the warnings and notes added on
    // the way.
    mostrar(soloNombres(texto, rutas), shown, false);
}

ResumenImportacion::~ResumenImportacion() = default;

// Fills the window for both constructors. puedeImportar chooses between Importar with Cancelar and
// a single way out, and in the second case a list of problems adds the copy button.
void ResumenImportacion::mostrar(
    const QString &texto, const QStringList &problemas, bool puedeImportar)
{
    m_ui->LResumen->setText(texto);
    const bool bad = !problemas.isEmpty();
    m_ui->Icono->setPixmap(
        style()
            ->standardIcon(bad ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation)
            .pixmap(32, 32));
    m_ui->LProblemas->setVisible(bad);
    m_ui->ListaProblemas->setVisible(bad);
    m_ui->ListaProblemas->setPlainText(problemas.join(QLatin1Char('\n')));
    if (puedeImportar) {
        QPushButton *importar
            = m_ui->Botones->addButton(QStringLiteral("&Importar"), QDialogButtonBox::AcceptRole);
        importar->setObjectName(QStringLiteral("BotonImportar"));
        importar->setDefault(true);
        m_ui->Botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("BotonCancelar"));
    } else {
        if (bad) {
            // ActionRole triggers neither accepted nor rejected, so copying leaves the window
            // open.
            QPushButton *copy = m_ui->Botones->addButton(
                QStringLiteral("&Copiar la lista"), QDialogButtonBox::ActionRole);
            copy->setObjectName(QStringLiteral("BotonCopiar"));
            connect(copy, &QPushButton::clicked, this,
                [this] { QApplication::clipboard()->setText(m_lineas.join(QLatin1Char('\n'))); });
        }
        QPushButton *close
            = m_ui->Botones->addButton(QStringLiteral("C&errar"), QDialogButtonBox::RejectRole);
        close->setObjectName(QStringLiteral("BotonCerrar"));
        close->setDefault(true);
    }
    connect(m_ui->Botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->Botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With the list hidden, the height is reduced to what the remaining content needs.
    if (!bad)
        resize(width(), minimumSizeHint().height());
}

namespace shell {

// Goes by the last suffix, in any case, without opening the file: "Banco.GIFT" passes and
// "banco.csv.zip" does not.
bool esArchivoImportable(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("tsv")
        || suffix == QLatin1String("txt") || suffix == QLatin1String("gift")
        || suffix == QLatin1String("xml");
}

QString importadas(const Resumen &resumen)
{
    // Questions and topics are named even at zero, players only when there are some. At least two
    // parts are therefore present when the last is taken off: A, B and C read "A, B y C", and two
    // parts "A y B".
    QStringList parts;
    parts << store::cuentaEnMiles(
        resumen.preguntas, QStringLiteral("pregunta"), QStringLiteral("preguntas"));
    parts << store::cuentaEnMiles(resumen.temas, QStringLiteral("tema"), QStringLiteral("temas"));
    if (resumen.jugadores > 0)
        parts << store::cuentaEnMiles(
            resumen.jugadores, QStringLiteral("jugador"), QStringLiteral("jugadores"));
    const QString last = parts.takeLast();
    return QStringLiteral("Importadas %1 y %2").arg(parts.join(QStringLiteral(", ")), last);
}

void importarArchivos(
    QWidget *parent, store::Database &datos, const QStringList &rutas, char separador)
{
    // Topic and group stay empty, so the other overload asks for them when a file's format calls
    // for it.
    OpcionesImportacion opciones;
    opciones.separador = separador;
    importarArchivos(parent, datos, rutas, opciones);
}

// The steps depend on each other: refuse while a row is being edited, open the connection, ask for
// topic and group, open the files, check them, show the summary, and store after the user accepts.
// Every way out up to the summary leaves the catalogue unwritten.
void importarArchivos(QWidget *parent, store::Database &datos, const QStringList &rutas,
    const OpcionesImportacion &dadas)
{
    if (rutas.isEmpty())
        return;
    QStringList pending;
    const std::pair<const store::Table *, QString> tables[]
        = { { &datos.TTemas, QStringLiteral("temas") },
              { &datos.TPreguntas, QStringLiteral("preguntas") },
              { &datos.TJugadores, QStringLiteral("jugadores") } };
    for (const auto &[table, name] : tables) {
        if (table->editing())
            pending << name;
    }
    if (!pending.isEmpty()) {
        (void)widgets::showBox(QMessageBox::Warning, QStringLiteral("Importar archivos"),
            QStringLiteral("No se puede importar mientras hay una fila de %1 a medio editar: "
                           "guárdala o cancélala y vuelve a intentarlo.")
                .arg(pending.join(QStringLiteral(" y "))),
            QMessageBox::Ok, QMessageBox::Ok, parent, QStringLiteral("ImportarRechazado"));
        return;
    }
    datos.connection.ensureOpen(QStringLiteral("no se puede importar"));
    QSqlDatabase db = datos.connection.database();
    // A copy, because the dialog may fill in topic, group and recortar while the caller's options
    // are const.
    OpcionesImportacion elegidas = dadas;
    if (!preguntarTemaYGrupo(parent, db, rutas, elegidas))
        return;
    // The files stay open from the check to the store: what is stored is what was checked.
    std::unique_ptr<store::catalogo::ArchivosAbiertos> archivos;
    try {
        archivos = std::make_unique<store::catalogo::ArchivosAbiertos>(rutas);
    } catch (const ImportError &error) {
        ResumenImportacion(error, rutas, parent).exec();
        return;
    }
    const qint64 total = archivos->total();

    store::catalogo::Opciones opciones;
    opciones.lectura.separador = elegidas.separador;
    opciones.lectura.recortar = elegidas.recortar;
    opciones.tema = elegidas.tema;
    opciones.grupo = elegidas.grupo;
    opciones.imagen = &imagen::preparar;
    Resumen resumen;
    try {
        // Checking writes nothing and opens no transaction.
        Progreso progreso(parent, QStringLiteral("Comprobando los archivos…"), total);
        // The import calls this very object, which lives only inside this block; that is why the
        // storing phase binds a progress object of its own before it starts.
        opciones.progreso = std::ref(progreso);
        resumen = archivos->comprobar(db, opciones);
    } catch (const ImportError &error) {
        // Unwinding has already destroyed progreso by now, so its application-modal dialog does
        // not block the summary.
        ResumenImportacion(error, rutas, parent).exec();
        return;
    } catch (const ImportCancelled &) {
        return;
    }
    // A summary with nothing new has no accept button, so it also ends here.
    if (ResumenImportacion(resumen, rutas, parent).exec() != QDialog::Accepted)
        return;

    try {
        // The import's transaction is open on the one connection until it ends: no other
        // write may join it meanwhile.
        const store::Prestamo prestamo(datos.connection, QStringLiteral("una importación"));
        // Declared after prestamo and so destroyed before it: the progress window is gone by the
        // time the loan ends.
        Progreso progreso(parent, QStringLiteral("Importando…"), total);
        opciones.progreso = std::ref(progreso);
        // Replaces the figures of the check, so the closing message counts what guardar reports.
        resumen = archivos->guardar(db, opciones);
    } catch (const ImportError &error) {
        // The database changed since the check.
        ResumenImportacion(error, rutas, parent).exec();
        return;
    } catch (const ImportCancelled &) {
        return;
    }
    // Active tables are refreshed so that they take in the imported rows; the others are left as
    // they are.
    for (store::Table *table : { &datos.TTemas, &datos.TPreguntas, &datos.TJugadores }) {
        if (table->active())
            table->Refresh();
    }
    // What was stored, in a box that waits for nobody.
    auto *done = new QMessageBox(QMessageBox::Information, QStringLiteral("Importar archivos"),
        importadas(resumen) + QLatin1Char('.'), QMessageBox::Ok, parent);
    done->setObjectName(QStringLiteral("ImportacionTerminada"));
    // show() returns at once and the box outlives this function, so it is created with new and
    // deletes itself when closed.
    done->setAttribute(Qt::WA_DeleteOnClose);
    done->setWindowModality(Qt::NonModal);
    done->show();
}

void importarPreguntas(QWidget *parent, store::Database &datos)
{
    // The filters only narrow what is listed; the last one lets any file through, so the name
    // chosen here proves nothing about the format. Cancelling gives an empty list.
    const QStringList rutas
        = QFileDialog::getOpenFileNames(parent, QStringLiteral("Importar preguntas"), QString(),
            QStringLiteral("Bancos de preguntas (*.csv *.tsv *.txt *.gift *.xml);;"
                           "Hojas de cálculo guardadas como CSV (*.csv *.tsv *.txt);;"
                           "GIFT (*.gift *.txt);;Aiken (*.txt);;Moodle XML (*.xml);;"
                           "Todos los archivos (*)"));
    if (!rutas.isEmpty())
        importarArchivos(parent, datos, rutas, OpcionesImportacion {});
}

// The chosen filter decides the format, not the suffix typed: "a.xml" with the plain CSV filter is
// written as CSV.
void exportarCatalogo(QWidget *parent, store::Database &datos)
{
    const QString csv = QStringLiteral("CSV, que Sabelot vuelve a importar (*.csv)");
    const QString hoja = QStringLiteral("CSV para una hoja de cálculo en español (*.csv)");
    const QString gift = QStringLiteral("GIFT, para Moodle (*.gift)");
    const QString moodle = QStringLiteral("Moodle XML (*.xml)");
    // The dialog writes the chosen filter back here and the whole string is compared below, so the
    // filter list and the comparisons must use the same constants. Plain CSV matches no branch and
    // keeps the default options.
    QString elegido = csv;
    QString ruta = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar el catálogo"),
        QStringLiteral("catalogo.csv"),
        QStringList { csv, hoja, gift, moodle }.join(QStringLiteral(";;")), &elegido);
    if (ruta.isEmpty())
        return;
    store::catalogo::OpcionesExportacion opciones;
    QString suffix = QStringLiteral("csv");
    if (elegido == hoja) {
        opciones.paraHoja = true;
    } else if (elegido == gift) {
        opciones.formato = store::catalogo::FormatoExportacion::Gift;
        suffix = QStringLiteral("gift");
    } else if (elegido == moodle) {
        opciones.formato = store::catalogo::FormatoExportacion::Moodle;
        suffix = QStringLiteral("xml");
    }
    // "catalogo" with the GIFT filter becomes "catalogo.gift"; a name that has a suffix is kept as
    // typed.
    if (QFileInfo(ruta).suffix().isEmpty())
        ruta += QLatin1Char('.') + suffix;
    datos.connection.ensureOpen(QStringLiteral("no se puede exportar"));
    {
        // The inner block ends the loan before the message box opens; otherwise the connection
        // would stay lent until the user closed it.
        const store::Prestamo prestamo(datos.connection, QStringLiteral("una exportación"));
        store::exportarCatalogo(
            datos.connection.database(), datos.connection.settings(), ruta, opciones);
    }
    (void)widgets::showBox(QMessageBox::Information, QStringLiteral("Exportar el catálogo"),
        QStringLiteral("Catálogo exportado a %1.").arg(QDir::toNativeSeparators(ruta)),
        QMessageBox::Ok, QMessageBox::Ok, parent, QStringLiteral("ExportacionTerminada"));
}

} // namespace shell
