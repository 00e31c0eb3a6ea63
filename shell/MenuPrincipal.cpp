// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuPrincipal.h"

#include "Ayuda.h"
#include "EmptyAreaHint.h"
#include "ImportarArchivos.h"
#include "UnidadPuntuaciones.h"
#include "UnidadResultados.h"
#include "catalogue/UnidadPreguntas.h"
#include "catalogue/UnidadTemas.h"
#include "game/UnidadJugadores.h"
#include "ui_MenuPrincipal.h"
#include "widgets/ErrorBox.h"
#include "widgets/MdiChild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace {

// The CSV files among what is being dragged.
QStringList importables(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && shell::esArchivoImportable(url.toLocalFile()))
            files << url.toLocalFile();
    }
    return files;
}

const QString FormTemas = QStringLiteral("formtemas");
const QString FormPreguntas = QStringLiteral("formpreguntas");

[[noreturn]] void missingWindow(const QString &nombre)
{
    throw std::runtime_error(QStringLiteral("La ventana %1 no está disponible en esta versión")
                                 .arg(nombre)
                                 .toStdString());
}

} // namespace

TFormPrincipal::TFormPrincipal(store::ConnectionSettings settings, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TFormPrincipal>())
    , m_datos(std::move(settings))
{
    m_ui->setupUi(this);
    move(128, 201); // the restored place; the window opens maximised

    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/0-sabelot.svg"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/sabelot.svg"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/sabelot.svg"), QSize(64, 64));
    setWindowIcon(icon);

    // The toolbar's buttons: captions under the pictures, a fixed size, a hand cursor.
    m_ui->ToolBar1->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { border: none; }"
                                                 "QToolBar#ToolBar1::separator { width: 8px; }"));
    int number = 0;
    for (QAction *action : m_ui->ToolBar1->actions()) {
        auto *button = qobject_cast<QToolButton *>(m_ui->ToolBar1->widgetForAction(action));
        if (!button || action->isSeparator())
            continue;
        button->setObjectName(QStringLiteral("ToolButton%1").arg(++number));
        button->setFixedSize(72, 36);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoRaise(true);
    }

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_popupMenu->addActions(m_ui->Sabelot1->actions());
    // After the menu's last group, a group of its own: the question banks' import, the
    // catalogue's export and the results; the popup menu keeps the six entries above.
    m_ui->Sabelot1->addSeparator();
    m_actImportar = m_ui->Sabelot1->addAction(QStringLiteral("Importar preguntas…"));
    m_actImportar->setObjectName(QStringLiteral("ActImportar"));
    m_actImportar->setStatusTip(
        QStringLiteral("Añade preguntas de archivos CSV, GIFT, Aiken o Moodle XML"));
    m_actExportar = m_ui->Sabelot1->addAction(QStringLiteral("Exportar el catálogo…"));
    m_actExportar->setObjectName(QStringLiteral("ActExportar"));
    m_actExportar->setStatusTip(
        QStringLiteral("Escribe los temas y las preguntas en CSV, GIFT o Moodle XML"));
    m_actResultados = new QAction(QStringLiteral("Resultados"), this);
    m_actResultados->setObjectName(QStringLiteral("ActResultados"));
    m_actResultados->setToolTip(QStringLiteral("Aciertos y fallos por pregunta y por jugador"));
    m_actResultados->setStatusTip(m_actResultados->toolTip());
    m_ui->Sabelot1->addAction(m_actResultados);

    // CSV files dropped anywhere on the frame are offered for import.
    setAcceptDrops(true);

    registerChildren();
    connectSignals();
    // Keys meant for a child window may be pressed anywhere in the program.
    qApp->installEventFilter(this);
    // F1 shows the guide from every window of the program; an empty frame says where to begin.
    TFormAyuda::installF1(this);
    new shell::EmptyAreaHint(m_ui->ClientArea, QStringLiteral("Pulsa «Nuevo juego» para empezar"));
}

TFormPrincipal::~TFormPrincipal()
{
    qApp->removeEventFilter(this);
    // The child windows use the tables: they go first, closed ones too (the area's own list of
    // its windows leaves out one that was closed and not yet deleted).
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow *sub : m_ui->ClientArea->findChildren<QMdiSubWindow *>())
        subs.append(sub);
    for (const QPointer<QMdiSubWindow> &sub : subs)
        delete sub.data();
    delete m_formPuntuaciones;
    delete m_formJugadores;
}

void TFormPrincipal::connectSignals()
{
    connect(m_ui->ActNuevoJuego, &QAction::triggered, this, &TFormPrincipal::ActNuevoJuegoExecute);
    connect(
        m_ui->ActPuntuaciones, &QAction::triggered, this, &TFormPrincipal::ActPuntuacionesExecute);
    connect(m_ui->ActTemas, &QAction::triggered, this, &TFormPrincipal::ActTemasExecute);
    connect(m_ui->ActPreguntas, &QAction::triggered, this, &TFormPrincipal::ActPreguntasExecute);
    connect(m_ui->ActCerrar, &QAction::triggered, this, &TFormPrincipal::ActCerrarExecute);
    connect(m_actImportar, &QAction::triggered, this,
        [this] { widgets::guarded([&] { shell::importarPreguntas(this, m_datos); }); });
    connect(m_actExportar, &QAction::triggered, this,
        [this] { widgets::guarded([&] { shell::exportarCatalogo(this, m_datos); }); });
    connect(m_actResultados, &QAction::triggered, this, &TFormPrincipal::ActResultadosExecute);
    connect(m_ui->ClientArea, &QWidget::customContextMenuRequested, this,
        &TFormPrincipal::ClientAreaContextMenu);
    connect(
        m_ui->ClientArea, &QMdiArea::subWindowActivated, this, &TFormPrincipal::subWindowActivated);
}

void TFormPrincipal::registerChildren()
{
    m_children.insert(FormTemas, [this] { return new TFormTemas(m_datos, m_popupMenu); });
    m_children.insert(FormPreguntas, [this] { return new TFormPreguntas(m_datos, m_popupMenu); });
}

void TFormPrincipal::setChildFactory(const QString &nombre, const ChildFactory &factory)
{
    m_children.insert(nombre.toLower(), factory);
}

void TFormPrincipal::importar(const QStringList &rutas, char separador)
{
    widgets::guarded([&] { shell::importarArchivos(this, m_datos, rutas, separador); });
}

void TFormPrincipal::dragEnterEvent(QDragEnterEvent *event)
{
    if (!importables(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFormPrincipal::dragMoveEvent(QDragMoveEvent *event)
{
    if (!importables(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFormPrincipal::dropEvent(QDropEvent *event)
{
    const QStringList files = importables(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The drag ends first: the file manager is not kept waiting while the summary is open.
    QMetaObject::invokeMethod(
        this, [this, files] { importar(files); }, Qt::QueuedConnection);
}

QMdiArea *TFormPrincipal::clientArea() const { return m_ui->ClientArea; }

QToolBar *TFormPrincipal::toolBar() const { return m_ui->ToolBar1; }

QMenu *TFormPrincipal::menuSabelot() const { return m_ui->Sabelot1; }

void TFormPrincipal::FormCreate()
{
    widgets::guarded([&] { m_datos.open(); });
    // Said once, over the main window once it is up: a database upgraded, or left as it was,
    // and what a server's tables lack.
    for (const QString &aviso : m_datos.connection.tomarAvisos())
        QMetaObject::invokeMethod(
            this, [aviso] { widgets::showNotice(aviso); }, Qt::QueuedConnection);
}

void TFormPrincipal::createDialogs()
{
    m_dialogsWhenShown = false;
    widgets::guarded([&] {
        if (!m_formJugadores) {
            m_formJugadores = new TFormJugadores(m_datos, this);
            m_formJugadores->hide();
        }
        if (!m_formPuntuaciones) {
            m_formPuntuaciones = new TFormPuntuaciones(m_datos, this);
            m_formPuntuaciones->hide();
        }
    });
}

void TFormPrincipal::createDialogsWhenShown() { m_dialogsWhenShown = true; }

bool TFormPrincipal::event(QEvent *event)
{
    // The window is on screen before the wizard and the scores window are built; they follow
    // at once, in the first moment the program is idle.
    if (m_dialogsWhenShown && event->type() == QEvent::Paint) {
        m_dialogsWhenShown = false;
        QTimer::singleShot(0, this, &TFormPrincipal::createDialogs);
    }
    return QMainWindow::event(event);
}

void TFormPrincipal::execDialog(const std::function<QDialog *()> &dialog, const QString &nombre)
{
    if (!dialog())
        createDialogs();
    if (!dialog())
        missingWindow(nombre);
    dialog()->exec();
}

void TFormPrincipal::ActNuevoJuegoExecute()
{
    widgets::guarded([&] {
        execDialog([this] { return m_formJugadores.data(); }, QStringLiteral("FormJugadores"));
    });
}

void TFormPrincipal::ActPuntuacionesExecute()
{
    widgets::guarded([&] {
        execDialog(
            [this] { return m_formPuntuaciones.data(); }, QStringLiteral("FormPuntuaciones"));
    });
}

void TFormPrincipal::ActTemasExecute()
{
    widgets::guarded([&] { AbrirHija(m_children.value(FormTemas), FormTemas); });
}

void TFormPrincipal::ActPreguntasExecute()
{
    widgets::guarded([&] { AbrirHija(m_children.value(FormPreguntas), FormPreguntas); });
}

void TFormPrincipal::ActResultadosExecute()
{
    widgets::guarded([&] {
        auto *dialog = new TFormResultados(
            m_datos,
            [this](const QString &grupo, const QList<qint64> &claves) {
                if (!m_formJugadores)
                    createDialogs();
                if (!m_formJugadores)
                    missingWindow(QStringLiteral("FormJugadores"));
                m_formJugadores->empezarPartidaCon(grupo, claves);
            },
            this);
        widgets::guarded([&] { dialog->Leer(); });
        dialog->exec(); // frees itself on close
    });
}

void TFormPrincipal::ActCerrarExecute()
{
    widgets::guarded([&] { close(); });
}

void TFormPrincipal::AbrirHija(const ChildFactory &clase, const QString &nombre)
{
    // Nothing of the frame is painted until the window stands where it belongs.
    setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { setUpdatesEnabled(true); });

    QMdiArea *area = m_ui->ClientArea;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        QWidget *child = sub->widget();
        if (child && child->objectName().compare(nombre, Qt::CaseInsensitive) == 0) {
            // Activating first: a maximised window in front would maximise it again.
            area->setActiveSubWindow(sub);
            sub->showNormal();
            sub->raise();
            return;
        }
    }

    if (!clase)
        missingWindow(nombre);
    QWidget *child = clase();
    const QSize design = child->testAttribute(Qt::WA_Resized) ? child->size() : child->sizeHint();
    QMdiSubWindow *sub = area->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(child->windowIcon().isNull() ? windowIcon() : child->windowIcon());
    // A child that closes itself takes its frame with it.
    connect(child, &QObject::destroyed, sub, &QWidget::close);
    sub->show();
    if (design.isValid()) {
        const QSize frame = sub->size() - child->size();
        sub->resize(design + frame);
    }
    area->setActiveSubWindow(sub);
}

void TFormPrincipal::ClientAreaContextMenu(const QPoint &position)
{
    m_popupMenu->popup(m_ui->ClientArea->viewport()->mapToGlobal(position));
}

void TFormPrincipal::subWindowActivated(QMdiSubWindow *window)
{
    if (window && window->widget())
        m_lastChild = window->widget();
    mergeMenus();
}

QWidget *TFormPrincipal::lastChild() const
{
    const auto subs = m_ui->ClientArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (m_lastChild) {
        for (QMdiSubWindow *sub : subs)
            if (sub->widget() == m_lastChild)
                return m_lastChild;
    }
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        if ((*it)->widget())
            return (*it)->widget();
    return nullptr;
}

void TFormPrincipal::mergeMenus()
{
    // The frame's own menu stays; the child activated last puts its menu beside it, in the
    // place of its group. The frame losing the focus to another window changes nothing.
    QMenuBar *bar = m_ui->MainMenu1;
    QMenu *wanted = nullptr;
    if (QWidget *child = lastChild()) {
        if (const auto *mdiChild = dynamic_cast<const widgets::MdiChild *>(child))
            wanted = mdiChild->mergedMenu();
    }
    if (m_mergedMenu == wanted)
        return;
    if (m_mergedMenu)
        bar->removeAction(m_mergedMenu->menuAction());
    m_mergedMenu = wanted;
    if (!wanted)
        return;
    // Menus of groups 1 and up follow "Sabelot" (group 0); one child menu is merged at a time.
    const QList<QAction *> items = bar->actions();
    const int at = items.indexOf(m_ui->Sabelot1->menuAction()) + 1;
    bar->insertAction(at < items.size() ? items.at(at) : nullptr, wanted->menuAction());
}

bool TFormPrincipal::insideChild(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *sub = qobject_cast<const QMdiSubWindow *>(w))
            return sub->mdiArea() == m_ui->ClientArea;
        if (w->isWindow())
            return false;
    }
    return false;
}

bool TFormPrincipal::routeChildShortcut(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    if (!watched->isWidgetType() || m_closing)
        return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Inside a child window the child's own action answers, also on the way of a key that its
    // control did not take up to the frame: a key the control takes itself (F4 opens a list)
    // must reach the child's shortcut first.
    if (insideChild(widget) || insideChild(QApplication::focusWidget()))
        return false;

    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    QAction *action = nullptr;
    if (QWidget *child = lastChild()) {
        for (QAction *candidate : child->findChildren<QAction *>()) {
            if (candidate->shortcuts().contains(pressed)) {
                action = candidate;
                break;
            }
        }
    }
    // F10 never opens the menu bar; it belongs to the child windows.
    const bool f10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier;
    if (!action && !f10)
        return false;
    event->accept();
    if (event->type() == QEvent::KeyPress && action) {
        QPointer<QAction> target(action);
        widgets::guarded([&] { target->trigger(); });
    }
    return true;
}

bool TFormPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (routeChildShortcut(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TFormPrincipal::savePendingRows()
{
    for (store::Table *table : { &m_datos.TJugadores, &m_datos.TPreguntas, &m_datos.TTemas }) {
        if (!table->editing())
            continue;
        // What a control still holds unwritten counts as a change too.
        widgets::guarded([&] { table->writeControls(); });
        if (!table->Modified()) {
            table->Cancel();
            continue;
        }
        if (widgets::askSaveData(this)) {
            if (!widgets::guarded([&] { table->Post(); }))
                return false;
        } else {
            table->Cancel();
        }
    }
    return true;
}

void TFormPrincipal::closeEvent(QCloseEvent *event)
{
    bool stored = false;
    widgets::guarded([&] { stored = savePendingRows(); });
    if (!stored) {
        event->ignore();
        return;
    }
    m_closing = true;
    // Games play on this window's connection, so they end before it does.
    if (m_formJugadores)
        m_formJugadores->cerrarJuegos();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}
