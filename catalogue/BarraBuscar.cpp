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
#include <QScopeGuard>

namespace catalogue {

namespace {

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
    connect(m_edit, &QLineEdit::textEdited, this, [this] { buscar(false); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { buscar(true); });
    const auto orderChanged = [this] { m_ordenCambiado = true; };
    connect(&m_datos.TPreguntas, &store::DataSet::rowInserted, this, orderChanged);
    connect(&m_datos.TPreguntas, &store::DataSet::rowRemoved, this, orderChanged);
    connect(&m_datos.TPreguntas, &store::DataSet::reset, this, [this] { m_ordenCambiado = false; });
}

void BarraBuscar::abrir()
{
    QWidget *window = parentWidget();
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
        frame->resize(frame->width(), frame->height() - m_crecido);
        m_crecido = 0;
    }
    window->setFocus(Qt::OtherFocusReason);
}

void BarraBuscar::buscar(bool siguiente)
{
    widgets::guarded([&] {
        const QString text = m_edit->text();
        m_cuenta->clear();
        if (text.isEmpty())
            return;
        store::Table &preguntas = m_datos.TPreguntas;
        if (!preguntas.active())
            return;
        // One pass over the table: on a million questions, a moment.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // A row being edited is finished as any move finishes it, before the rows are counted.
        preguntas.finishPendingEdit();
        if (m_ordenCambiado)
            preguntas.Refresh();
        const store::Hallazgo found = store::buscarPregunta(
            m_datos.connection.database(), text, preguntas.recNo(), siguiente);
        m_cuenta->setText(QStringLiteral("%1 de %2").arg(found.numero).arg(found.total));
        if (found.fila >= 0)
            preguntas.moveTo(found.fila);
    });
}

bool BarraBuscar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cerrar();
        return true;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(2, Arriba, parentWidget()->width() - 4, Alto);
    return QWidget::eventFilter(watched, event);
}

} // namespace catalogue
