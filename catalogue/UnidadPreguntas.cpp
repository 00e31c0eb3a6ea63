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
#include "widgets/data/DbComboBox.h"
#include "widgets/data/DbLookupComboBox.h"
#include "widgets/data/DbMemo.h"
#include "widgets/data/DbNavigator.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

using widgets::guarded;
using widgets::NavButton;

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
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(find);
    connect(find, &QAction::triggered, m_buscar, &catalogue::BarraBuscar::abrir);

    connectSignals();
}

TFormPreguntas::~TFormPreguntas() = default;

QSize TFormPreguntas::sizeHint() const { return { 564, 316 }; }

void TFormPreguntas::connectSignals()
{
    catalogue::routeContextMenus(this, m_popupMenu,
        { m_ui->DBMemo1, m_ui->DBMemo2, m_ui->DBMemo3, m_ui->DBMemo4, m_ui->DBMemo5 });
    connect(m_ui->ActNuevo, &QAction::triggered, this, &TFormPreguntas::ActNuevoExecute);
    connect(m_ui->ActModificar, &QAction::triggered, this, &TFormPreguntas::ActModificarExecute);
    connect(m_ui->ActCerrar, &QAction::triggered, this, &TFormPreguntas::ActCerrarExecute);
    m_ui->DBLookupComboBox1->installEventFilter(this);
}

void TFormPreguntas::ActNuevoExecute()
{
    guarded([&] {
        m_datos.TPreguntas.Insert();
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
        if (widgets::askSaveData(this))
            m_datos.TPreguntas.Post(); // a refused row stays in its state
    });
}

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
    m_ui->BarraSuperior->resize(width(), m_ui->BarraSuperior->height());
}

bool TFormPreguntas::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user leaving the topic list for another control of this window asks; its own
    // drop-down, a box or another window taking the focus does not.
    if (watched == m_ui->DBLookupComboBox1)
        catalogue::whenUserLeaves(this, event, [this] { DBLookupComboBox1Exit(); });
    return QWidget::eventFilter(watched, event);
}

bool TFormPreguntas::focusNextPrevChild(bool next)
{
    return catalogue::focusNextWithin(this, next) || QWidget::focusNextPrevChild(next);
}
