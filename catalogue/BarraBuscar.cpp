// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "BarraBuscar.h"

#include "store/operations/BuscarPregunta.h"
#include "store/operations/Database.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QScopeGuard>

#include <memory>

namespace catalogue {

namespace {

// Runs an incremental search over the questions table from a strip laid on its parent window.
// Typing and Enter both end in buscar, which finishes a pending edit, has prepararIndice ready the
// index when the text can use one, moves the table to the match and then writes its place and the
// total. The window's height is borrowed: abrir notes what it added in m_crecido and cerrar takes
// the same amount back. An event filter on both the edit and the window handles Escape and keeps
// the strip as wide as the window.
constexpr int Arriba = 308; // below the group and topic lists
constexpr int Alto = 24;

} // namespace

BarraBuscar::BarraBuscar(store::Database &datos, QWidget *window)
    : QWidget(window)
    , m_datos(datos)
{
    setObjectName(QStringLiteral("BarraBuscar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("&Buscar:"), this);
    label->setObjectName(QStringLiteral("LBuscarTexto"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditBuscar"));
    m_edit->setClearButtonEnabled(true);
    label->setBuddy(m_edit);
    m_cuenta = new QLabel(this);
    m_cuenta->setObjectName(QStringLiteral("LBuscar"));
    m_cuenta->setMinimumWidth(120);
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_cuenta);
    setGeometry(2, Arriba, window->width() - 4, Alto);
    hide();

    m_edit->installEventFilter(this);
    window->installEventFilter(this);
    // textEdited comes only from the user's typing, so text set by code starts no search.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { buscar(false); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { buscar(true); });
}

void BarraBuscar::abrir()
{
    QWidget *window = parentWidget();
    // The strip ends at 308 + 24 and wants 2 pixels beneath. A window 316 high gives 334 - 316 =
    // 18, so it grows by 18; one 440 high gives -106 and keeps its size.
    const int needed = Arriba + Alto + 2 - window->height();
    if (!isVisible() && needed > 0) {
        // The window grows by the line's height, and gives it back on closing.
        QWidget *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget())
            ? window->parentWidget()
            : window;
        frame->resize(frame->width(), frame->height() + needed);
        m_crecido = needed;
    }
    setGeometry(2, Arriba, window->width() - 4, Alto);
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void BarraBuscar::cerrar()
{
    if (!isVisible())
        return;
    hide();
    m_cuenta->clear();
    QWidget *window = parentWidget();
    if (m_crecido > 0) {
        QWidget *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget())
            ? window->parentWidget()
            : window;
        // Takes back what abrir added and not a fixed height, so a resize made in between by the
        // user is kept.
        frame->resize(frame->width(), frame->height() - m_crecido);
        m_crecido = 0;
    }
    window->setFocus(Qt::OtherFocusReason);
}

void BarraBuscar::buscar(bool siguiente)
{
    widgets::guarded([&] {
        const QString text = m_edit->text();
        // Cleared before the early returns, so an emptied line or a closed table leaves no old
        // count behind.
        m_cuenta->clear();
        if (text.isEmpty())
            return;
        store::Table &preguntas = m_datos.TPreguntas;
        if (!preguntas.active())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Pops one override cursor however the search ends, exceptions included. prepararIndice
        // must therefore leave the cursor stack as deep as it found it.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // A row being edited is finished as any move finishes it, before the search.
        preguntas.finishPendingEdit();
        // The index is prepared only for a text that can use it; when either half is false the
        // search is told to do without.
        const bool indice = store::BuscarPregunta::usaIndice(text) && prepararIndice();
        store::BuscarPregunta busqueda(m_datos.connection.database(), text, indice);
        // The question found is shown first; its place among the matches follows.
        const QVariant found = busqueda.primera(preguntas.currentKey(), siguiente);
        if (!found.isNull() && preguntas.moveToKey(found))
            parentWidget()->repaint();
        const store::Cuenta cuenta = busqueda.cuenta(found);
        m_cuenta->setText(QStringLiteral("%1 de %2").arg(cuenta.numero).arg(cuenta.total));
    });
}

bool BarraBuscar::prepararIndice()
{
    // The box shows only when the index is being built, and goes when it is done.
    std::unique_ptr<QProgressDialog> box;
    const auto progreso = [&](qint64 hechas, qint64 total) {
        if (!box) {
            // Lifts the wait cursor set by buscar, so that the pointer is a normal one over the
            // cancel button.
            QApplication::restoreOverrideCursor();
            box = std::make_unique<QProgressDialog>(
                QStringLiteral("Preparando la búsqueda en las preguntas…"),
                QStringLiteral("Cancelar"), 0, 1000, window());
            box->setObjectName(QStringLiteral("ProgresoBusqueda"));
            box->setWindowTitle(widgets::applicationTitle());
            box->setWindowModality(Qt::ApplicationModal);
            box->setMinimumDuration(0);
            box->setAutoClose(false);
            box->setAutoReset(false);
        }
        // Progress is scaled to thousandths: 250 rows of 2000 give 125. A total of zero shows 0
        // instead of dividing by it.
        box->setValue(total > 0 ? static_cast<int>(hechas * 1000 / total) : 0);
        QApplication::processEvents();
        return !box->wasCanceled();
    };
    const bool ready = m_datos.busqueda.preparar(progreso);
    if (box) {
        // The typing goes on in the find line.
        box.reset();
        // Puts back the cursor lifted when the box was made, since the guard in buscar will pop
        // one.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (QWidget *top = window(); top->isVisible())
            QApplication::setActiveWindow(top);
        m_edit->setFocus(Qt::OtherFocusReason);
    }
    return ready;
}

bool BarraBuscar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The key is consumed here, so Escape closes the strip and goes no further.
        cerrar();
        return true;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(2, Arriba, parentWidget()->width() - 4, Alto);
    return QWidget::eventFilter(watched, event);
}

} // namespace catalogue
