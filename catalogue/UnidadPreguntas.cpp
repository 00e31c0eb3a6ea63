// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnidadPreguntas.h"

#include "BarraBuscar.h"
#include "ChildHelpers.h"
#include "store/connection/Schema.h"
#include "store/connection/StoreError.h"
#include "store/operations/Database.h"
#include "store/operations/Pregunta.h"
#include "ui_UnidadPreguntas.h"
#include "widgets/ErrorBox.h"
#include "widgets/ImagenPregunta.h"
#include "widgets/data/DbComboBox.h"
#include "widgets/data/DbLookupComboBox.h"
#include "widgets/data/DbMemo.h"
#include "widgets/data/DbNavigator.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmapCache>

using widgets::guarded;
using widgets::NavButton;

namespace {

// The picture area, below the boxes, while the question has a picture.
constexpr int AltoDiseno = 316;
// The window is 316 high without a picture and 316 + 124 = 440 with one. The label takes 120 of
// the 124 pixels, which leaves 4 free below it.
constexpr int AltoArea = 124;
// A file larger than this is not read to be looked at: no picture that may be stored is.
constexpr qint64 MaxArchivo = 64 * 1024 * 1024;

// Failures are thrown with a message for the user, so callers run this inside guarded.
QByteArray leerArchivo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw store::DatabaseError(
            QStringLiteral("No se puede leer %1: %2").arg(path, file.errorString()));
    if (file.size() > MaxArchivo)
        throw store::DatabaseError(
            QStringLiteral("No se puede usar esta imagen: el archivo %1 tiene más de 64 MiB.")
                .arg(path));
    // The read has its own bound, so a file that grows after the size check still cannot fill the
    // memory.
    return file.read(MaxArchivo + 1);
}

// A pasted or dropped image arrives as decoded pixels, while ponerImagen takes the bytes of an
// encoded file; PNG carries the pixels over without loss. A null image gives an empty array.
QByteArray enPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The order counts: the find line and the picture's label and actions are made before
// connectSignals, which routes the context menus of the children that exist by then and uses both
// actions. mostrarImagen comes last, to show the picture of the row the table is already on.
TFormPreguntas::TFormPreguntas(store::Database &datos, QMenu *popupMenu, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TFormPreguntas>())
    , m_datos(datos)
    , m_popupMenu(popupMenu)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    m_menu = catalogue::windowCommands(this, QStringLiteral("Preguntas"),
        QStringLiteral("MenuPreguntas"),
        { { m_ui->BotonNuevo, m_ui->ActNuevo }, { m_ui->BotonModificar, m_ui->ActModificar },
            { m_ui->BotonCerrar, m_ui->ActCerrar } });

    m_ui->DBNavigator1->setVisibleButtons({ NavButton::First, NavButton::Prior, NavButton::Next,
        NavButton::Last, NavButton::Post, NavButton::Cancel, NavButton::Refresh });
    m_ui->DBNavigator1->setFlat(true);
    m_ui->DBNavigator1->setDataLink(&m_datos.DPreguntas);

    m_ui->DBMemo1->setDataLink(&m_datos.DPreguntas, QStringLiteral("Pregunta"));
    m_ui->DBMemo2->setDataLink(&m_datos.DPreguntas, QStringLiteral("RespuestaValida"));
    m_ui->DBMemo3->setDataLink(&m_datos.DPreguntas, QStringLiteral("Respuesta1"));
    m_ui->DBMemo4->setDataLink(&m_datos.DPreguntas, QStringLiteral("Respuesta2"));
    m_ui->DBMemo5->setDataLink(&m_datos.DPreguntas, QStringLiteral("Respuesta3"));
    m_ui->DBComboBox1->setItems(store::GrupoPregunta());
    m_ui->DBComboBox1->setDataLink(&m_datos.DPreguntas, QStringLiteral("Grupo"));
    m_ui->DBLookupComboBox1->setDataLink(&m_datos.DPreguntas, QStringLiteral("LTema"));
    // A row edited here may still be pending when this window has closed, so the check stays.
    m_datos.TPreguntas.setBeforePost(&TFormPreguntas::TPreguntasBeforePost);

    // The find line is in no menu and shows only when asked for.
    m_buscar = new catalogue::BarraBuscar(m_datos, this);
    auto *find = new QAction(this);
    find->setObjectName(QStringLiteral("ActBuscar"));
    find->setShortcut(QKeySequence::Find);
    // The shortcut answers only while the focus is inside this window, so several child windows of
    // the frame can each have their own.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(find);
    connect(find, &QAction::triggered, m_buscar, &catalogue::BarraBuscar::abrir);

    prepararImagenes();
    connectSignals();
    mostrarImagen();
}

// The post and cancel handlers capture this window, so they must be gone before it is. The check
// before the post uses no member of the window and can outlive it.
TFormPreguntas::~TFormPreguntas()
{
    // A question still in edit once the window is gone is stored without its new picture.
    m_datos.TPreguntas.setAfterPost({});
    m_datos.TPreguntas.setAfterCancel({});
}

// Builds the picture commands and the preview label, finds out whether the database can hold
// pictures, and ties the pending picture to the fate of the row: stored or removed after a post,
// forgotten after a cancel.
void TFormPreguntas::prepararImagenes()
{
    m_actImagen = new QAction(QStringLiteral("Imagen…"), this);
    m_actImagen->setObjectName(QStringLiteral("ActImagen"));
    m_actQuitarImagen = new QAction(QStringLiteral("Quitar imagen"), this);
    m_actQuitarImagen->setObjectName(QStringLiteral("ActQuitarImagen"));
    auto *paste = new QAction(this);
    paste->setObjectName(QStringLiteral("ActPegarImagen"));
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(paste);
    connect(paste, &QAction::triggered, this, [this] { guarded([&] { pegar(); }); });
    m_area = new QLabel(this);
    m_area->setObjectName(QStringLiteral("ImagenPregunta"));
    m_area->setAccessibleName(QStringLiteral("Imagen"));
    m_area->setAlignment(Qt::AlignCenter);
    m_area->setGeometry(2, AltoDiseno, 559, AltoArea - 4);
    m_area->hide();
    try {
        // An empty text means pictures can be kept; otherwise it is the reason they cannot, which
        // the disabled commands show as their tool tip.
        const QString porQue = store::imagenes::porQueNo(m_datos.connection.database());
        m_conImagenes = porQue.isEmpty();
        if (!m_conImagenes) {
            for (QAction *action : { m_actImagen, m_actQuitarImagen }) {
                action->setEnabled(false);
                action->setToolTip(porQue);
            }
        }
    } catch (const store::StoreError &error) {
        m_conImagenes = false;
        m_actImagen->setEnabled(false);
        m_actImagen->setToolTip(error.message());
    }
    // Without picture support the window takes no drops, so no drag events reach it.
    setAcceptDrops(m_conImagenes);
    m_datos.TPreguntas.setAfterPost([this](const store::DataSet &preguntas) {
        if (!m_cambiada)
            return;
        (void)preguntas;
        // The key is read after the post because a new question has no key to file its picture
        // under before that.
        const qint64 clave = m_datos.TPreguntas.currentKey().toLongLong();
        // Copied out so that the pending state can be cleared before the store is touched: a
        // failure below then leaves nothing to be written again by a later post. An empty copy
        // means the picture is to be removed.
        const std::optional<store::Imagen> nueva = m_pendiente;
        m_cambiada = false;
        m_pendiente.reset();
        try {
            if (nueva)
                store::imagenes::guardar(m_datos.connection.database(), clave, *nueva);
            else
                store::imagenes::quitar(m_datos.connection.database(), clave);
        } catch (const store::StoreError &error) {
            // What the store holds is uncertain after a failure, so the cached picture is marked
            // unread and mostrarImagen reads it again. The error thrown afterwards tells the user
            // that only the picture was lost.
            m_leida = false;
            mostrarImagen();
            throw store::DatabaseError(
                QStringLiteral("La pregunta se ha guardado, pero su imagen no: %1")
                    .arg(error.message()));
        }
        // The cache is set to what was just written, under the row's key, so mostrarImagen needs
        // no new read.
        m_clave = clave;
        m_leida = true;
        m_guardada = nueva;
        mostrarImagen();
    });
    m_datos.TPreguntas.setAfterCancel([this] {
        // Forgetting the change is enough to bring the stored picture back, as m_guardada was
        // never altered by it.
        m_cambiada = false;
        m_pendiente.reset();
        mostrarImagen();
    });
}

std::optional<store::Imagen> TFormPreguntas::imagenMostrada() const
{
    // m_pendiente is empty both when nothing changed and when the picture was taken off;
    // m_cambiada tells the two apart.
    if (m_cambiada)
        return m_pendiente;
    return m_guardada;
}

// Works in three steps: find the current row's key, read its picture if the cache is for another
// key or marked unread, then show the pending or stored picture and fit the window to it. It can
// be called after any change of row or picture.
void TFormPreguntas::mostrarImagen()
{
    if (!m_conImagenes)
        return;
    const store::Table &preguntas = m_datos.TPreguntas;
    std::optional<qint64> clave;
    // A question's picture goes under its lasting key: SQLite's rowid, which Clave is, or the
    // server's Clave.
    const bool lasting = preguntas.keyExpression() == QLatin1String("rowid")
        || preguntas.keyExpression().compare(QLatin1String("Clave"), Qt::CaseInsensitive) == 0;
    // A row being inserted gets no key, so the picture of the row shown before it does not appear
    // on the new question.
    if (lasting && preguntas.active() && preguntas.state() != store::DataSetState::Insert
        && !preguntas.currentKey().isNull())
        clave = preguntas.currentKey().toLongLong();
    // Going from key 7 to key 8 reads the store; another change signal while still on 7 does not.
    // Two rows without a key also count as equal.
    if (!m_leida || clave != m_clave) {
        m_clave = clave;
        m_leida = true;
        m_guardada.reset();
        if (clave) {
            try {
                m_guardada = store::imagenes::leer(m_datos.connection.database(), *clave);
            } catch (const store::StoreError &error) {
                qWarning("Sabelot: the question's picture cannot be read: %s", error.what());
                // Left unread, so the next call tries again instead of taking the failure for a
                // question without a picture.
                m_leida = false;
            }
        }
    }
    const std::optional<store::Imagen> shown = imagenMostrada();
    m_actQuitarImagen->setEnabled(shown.has_value());
    const bool visible = shown.has_value();
    if (visible) {
        // The preview drawn at the area's size is kept, under what the picture is, for the next
        // window opened on the question: decoding it costs more than making the window.
        const QString key = QStringLiteral("sabelot-pregunta:%1:%2:%3:%4x%5")
                                .arg(qHash(shown->datos), 0, 16)
                                .arg(shown->datos.size())
                                .arg(shown->tipo)
                                .arg(m_area->width())
                                .arg(m_area->height());
        QPixmap preview;
        // A preview that could not be drawn is null and is not cached, so drawing is tried again
        // next time.
        if (!QPixmapCache::find(key, &preview)) {
            preview = QPixmap::fromImage(imagen::dibujar(*shown, m_area->size()));
            if (!preview.isNull())
                QPixmapCache::insert(key, preview);
        }
        m_area->setPixmap(preview);
    } else {
        m_area->clear();
    }
    // In a shown window, going from one question with a picture to another stops here, so the
    // height changes only when the area appears or goes.
    if (visible == m_area->isVisible())
        return;
    m_area->setVisible(visible);
    // The window grows by the area while it shows, and goes back to its size after.
    const int delta = visible ? AltoArea : -AltoArea;
    setMinimumHeight(visible ? AltoDiseno + AltoArea : AltoDiseno);
    // Inside the frame it is the parent that carries the border and must be resized; a window of
    // its own resizes itself.
    QWidget *frame = parentWidget() && !isWindow() ? parentWidget() : this;
    // Shrinking stops at the frame's minimum, in case the user has already made the window
    // smaller.
    frame->resize(
        frame->width(), std::max(frame->height() + delta, frame->minimumSizeHint().height()));
}

void TFormPreguntas::ponerImagen(const QByteArray &bytes)
{
    if (!m_conImagenes)
        return;
    QString porQue;
    // Checked before the row is touched: a refused picture throws here and leaves both the row and
    // any earlier pending picture as they were.
    const std::optional<store::Imagen> imagen = imagen::preparar(bytes, &porQue);
    if (!imagen)
        throw store::DatabaseError(porQue);
    store::Table &preguntas = m_datos.TPreguntas;
    preguntas.Edit(); // on an empty table this starts a new row
    m_pendiente = imagen;
    m_cambiada = true;
    // The picture is kept apart from the row's fields, so with no field changed the row has to be
    // marked as modified by hand.
    preguntas.markModified();
    mostrarImagen();
}

void TFormPreguntas::ActImagenExecute()
{
    guarded([&] {
        const QString path = QFileDialog::getOpenFileName(this,
            QStringLiteral("Imagen de la pregunta"), {},
            QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.webp *.svg);;Todos los archivos (*)"));
        // The file dialog gives an empty path when it is cancelled.
        if (path.isEmpty())
            return;
        ponerImagen(leerArchivo(path));
    });
}

void TFormPreguntas::ActQuitarImagenExecute()
{
    guarded([&] {
        if (!m_conImagenes || !imagenMostrada())
            return;
        store::Table &preguntas = m_datos.TPreguntas;
        preguntas.Edit();
        // An empty pending picture together with m_cambiada stands for a removal, which the
        // handler after the post carries out. Until then a cancel still brings the picture back.
        m_pendiente.reset();
        m_cambiada = true;
        preguntas.markModified();
        mostrarImagen();
    });
}

void TFormPreguntas::pegar()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !m_conImagenes)
        return;
    // A file is preferred to image data, so its own bytes are used and not a PNG made from its
    // pixels. Only the first of several files is looked at.
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        ponerImagen(leerArchivo(mime->urls().first().toLocalFile()));
    else if (mime->hasImage())
        ponerImagen(enPng(qvariant_cast<QImage>(mime->imageData())));
}

void TFormPreguntas::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Accepts the same two kinds of content that dropEvent handles; a drag refused here is never
    // delivered as a drop.
    if (m_conImagenes
        && (mime->hasImage()
            || (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())))
        event->acceptProposedAction();
}

void TFormPreguntas::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Accepted before the work starts, so the drop counts as taken even when the picture is then
    // refused with a message.
    event->acceptProposedAction();
    guarded([&] {
        if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
            ponerImagen(leerArchivo(mime->urls().first().toLocalFile()));
        else if (mime->hasImage())
            ponerImagen(enPng(qvariant_cast<QImage>(mime->imageData())));
    });
}

// The size without the picture area, which mostrarImagen adds when there is something to show.
QSize TFormPreguntas::sizeHint() const { return { 564, 316 }; }

void TFormPreguntas::connectSignals()
{
    // The five memos keep their own menu, while the find line and the picture label get the
    // window's. The two picture commands join the shared menu only while it shows here.
    catalogue::routeContextMenus(this, m_popupMenu,
        { m_ui->DBMemo1, m_ui->DBMemo2, m_ui->DBMemo3, m_ui->DBMemo4, m_ui->DBMemo5 },
        { m_actImagen, m_actQuitarImagen });
    connect(m_actImagen, &QAction::triggered, this, &TFormPreguntas::ActImagenExecute);
    connect(m_actQuitarImagen, &QAction::triggered, this, &TFormPreguntas::ActQuitarImagenExecute);
    // Read once per question shown, and again when the rows are read again (Refresh).
    connect(&m_datos.TPreguntas, &store::DataSet::recordChanged, this, [this] { mostrarImagen(); });
    connect(&m_datos.TPreguntas, &store::DataSet::reset, this, [this] {
        // After a reset the key may be the same while the stored picture is not, so the cache is
        // dropped even when the row has not moved.
        m_leida = false;
        mostrarImagen();
    });
    connect(m_ui->ActNuevo, &QAction::triggered, this, &TFormPreguntas::ActNuevoExecute);
    connect(m_ui->ActModificar, &QAction::triggered, this, &TFormPreguntas::ActModificarExecute);
    connect(m_ui->ActCerrar, &QAction::triggered, this, &TFormPreguntas::ActCerrarExecute);
    m_ui->DBLookupComboBox1->installEventFilter(this);
}

void TFormPreguntas::ActNuevoExecute()
{
    guarded([&] {
        m_datos.TPreguntas.Insert();
        // Reached only if Insert did not throw, so a refused insert leaves the focus where it was.
        m_ui->DBMemo1->setFocus(Qt::OtherFocusReason);
    });
}

void TFormPreguntas::ActModificarExecute()
{
    guarded([&] {
        m_datos.TPreguntas.Edit(); // on an empty table this starts a new row
        m_ui->DBMemo1->setFocus(Qt::OtherFocusReason);
    });
}

void TFormPreguntas::ActCerrarExecute()
{
    guarded([&] { close(); });
}

void TFormPreguntas::DBLookupComboBox1Exit()
{
    guarded([&] {
        if (!m_datos.TPreguntas.editing())
            return;
        // Answering no only skips the post: the row stays in edit with its changes, and the
        // question comes up again the next time the user leaves the list.
        if (widgets::askSaveData(this))
            m_datos.TPreguntas.Post(); // a refused row stays in its state
    });
}

// Runs for each post of the table, even with this window closed, which is why the question box has
// no parent. Abort stops the post when the user declines.
void TFormPreguntas::TPreguntasBeforePost(const store::DataSet &preguntas)
{
    if (store::tieneAcierto(preguntas.asText(QStringLiteral("RespuestaValida")),
            preguntas.asText(QStringLiteral("Respuesta1")),
            preguntas.asText(QStringLiteral("Respuesta2")),
            preguntas.asText(QStringLiteral("Respuesta3"))))
        return;
    // Enter does not store a question nobody can get right.
    if (!widgets::askYesNo(nullptr, QStringLiteral("Validar datos..."),
            QStringLiteral("La respuesta válida no es igual a ninguna de las tres opciones: ningún "
                           "jugador podrá acertar esta pregunta. ¿Quieres guardarla de todos "
                           "modos?"),
            QMessageBox::No, QStringLiteral("PreguntaSinAcierto")))
        throw store::Abort();
}

void TFormPreguntas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The top bar is stretched by hand to the new width and keeps its height.
    m_ui->BarraSuperior->resize(width(), m_ui->BarraSuperior->height());
}

bool TFormPreguntas::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user leaving the topic list for another control of this window asks; its own
    // drop-down, a box or another window taking the focus does not.
    if (watched == m_ui->DBLookupComboBox1)
        catalogue::whenUserLeaves(this, event, [this] { DBLookupComboBox1Exit(); });
    // whenUserLeaves only watches, so the focus event still reaches the topic list.
    return QWidget::eventFilter(watched, event);
}

bool TFormPreguntas::focusNextPrevChild(bool next)
{
    // Tab stays among this window's controls; the default search runs only when no other control
    // here can take the focus.
    return catalogue::focusNextWithin(this, next) || QWidget::focusNextPrevChild(next);
}
