// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnidadTemas.h"

#include "ChildHelpers.h"
#include "UnidadNuevoTema.h"
#include "store/operations/Database.h"
#include "ui_UnidadTemas.h"
#include "widgets/Colours.h"
#include "widgets/ErrorBox.h"
#include "widgets/data/DbGrid.h"
#include "widgets/data/DbNavigator.h"

#include <QMenu>

using widgets::guarded;
using widgets::NavButton;

// Shows the topics of a shared store and starts changes to them, holding no rows of its own. The
// grid and the navigator read m_datos.DTemas, while the commands first put m_datos.TTemas into
// insert or edit and then run a modal dialog over the same store. A double click or Enter in the
// grid ends in the same path as ActModificar. The store is kept by reference, so it must outlive
// the window.
TFormTemas::TFormTemas(store::Database &datos, QMenu *popupMenu, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TFormTemas>())
    , m_datos(datos)
    , m_popupMenu(popupMenu)
{
    m_ui->setupUi(this);
    // Closing destroys the window, so it must be created with new, and plain pointers to it dangle
    // after close().
    setAttribute(Qt::WA_DeleteOnClose);

    m_menu = catalogue::windowCommands(this, QStringLiteral("Temas"), QStringLiteral("MenuTemas"),
        { { m_ui->BotonNuevo, m_ui->ActNuevo }, { m_ui->BotonModificar, m_ui->ActModificar },
            { m_ui->BotonCerrar, m_ui->ActCerrar } });

    // No insert, edit or delete buttons: from here rows change through the dialog.
    m_ui->DBNavigator1->setVisibleButtons({ NavButton::First, NavButton::Prior, NavButton::Next,
        NavButton::Last, NavButton::Refresh });
    m_ui->DBNavigator1->setFlat(true);
    m_ui->DBNavigator1->setDataLink(&m_datos.DTemas);

    m_ui->DBGrid1->setDataLink(&m_datos.DTemas);
    m_ui->DBGrid1->setColumns({
        { .field = QStringLiteral("Nombre"), .width = 255 },
        { .field = QStringLiteral("Nota"), .width = 267 },
    });
    m_ui->DBGrid1->setIndicator(false);
    m_ui->DBGrid1->setGridReadOnly(true);
    m_ui->DBGrid1->setRowSelect(true);
    m_ui->DBGrid1->setTabMovesBetweenCells(false);
    widgets::useToolTipColours(m_ui->DBGrid1, QPalette::Base, QPalette::Text);

    connectSignals();
}

// Defined here because unique_ptr needs the complete Ui::TFormTemas, which the header only
// declares.
TFormTemas::~TFormTemas() = default;

QSize TFormTemas::sizeHint() const { return { 572, 375 }; }

void TFormTemas::connectSignals()
{
    catalogue::routeContextMenus(this, m_popupMenu, {});
    connect(m_ui->ActNuevo, &QAction::triggered, this, &TFormTemas::ActNuevoExecute);
    connect(m_ui->ActModificar, &QAction::triggered, this, &TFormTemas::ActModificarExecute);
    connect(m_ui->ActCerrar, &QAction::triggered, this, &TFormTemas::ActCerrarExecute);
    connect(m_ui->DBGrid1, &widgets::DbGrid::gridDoubleClicked, this, &TFormTemas::DBGrid1DblClick);
    connect(m_ui->DBGrid1, &widgets::DbGrid::gridKeyPressed, this, &TFormTemas::DBGrid1KeyPress);
}

void TFormTemas::ActNuevoExecute()
{
    guarded([&] {
        // Must precede the dialog; if it throws, editarTema is skipped and no dialog opens.
        m_datos.TTemas.Insert();
        editarTema();
    });
}

void TFormTemas::ActModificarExecute()
{
    guarded([&] {
        m_datos.TTemas.Edit(); // on an empty table this starts a new row
        editarTema();
    });
}

void TFormTemas::ActCerrarExecute()
{
    guarded([&] { close(); });
}

void TFormTemas::DBGrid1DblClick()
{
    guarded([&] { ActModificarExecute(); });
}

void TFormTemas::DBGrid1KeyPress(QChar key)
{
    guarded([&] {
        // Other keys do nothing here.
        if (key == QLatin1Char('\r'))
            DBGrid1DblClick();
    });
}

void TFormTemas::editarTema()
{
    // Allocated with new because it deletes itself; a local object would be destroyed twice.
    auto *dialog = new TFormNuevoTema(m_datos, this);
    dialog->exec(); // frees itself on close
}

bool TFormTemas::focusNextPrevChild(bool next)
{
    // The QWidget step runs only when focusNextWithin returns false.
    return catalogue::focusNextWithin(this, next) || QWidget::focusNextPrevChild(next);
}
