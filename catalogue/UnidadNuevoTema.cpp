// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnidadNuevoTema.h"

#include "ChildHelpers.h"
#include "store/operations/Database.h"
#include "store/operations/GuardarTema.h"
#include "ui_UnidadNuevoTema.h"
#include "widgets/Centre.h"
#include "widgets/Colours.h"
#include "widgets/ErrorBox.h"
#include "widgets/data/DbEdit.h"

#include <QCloseEvent>
#include <QKeyEvent>

using widgets::guarded;

TFormNuevoTema::TFormNuevoTema(store::Database &datos, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormNuevoTema>())
    , m_datos(datos)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // A sizeable border with only the system menu (and its close button) in the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    m_ui->DBEdit1->setDataLink(&m_datos.DTemas, QStringLiteral("ID"));
    m_ui->DBEdit2->setDataLink(&m_datos.DTemas, QStringLiteral("Nombre"));
    m_ui->DBEdit3->setDataLink(&m_datos.DTemas, QStringLiteral("Nota"));
    // The olive background is the dialog's own, so are its black texts; the edits take the
    // theme's tooltip colours.
    widgets::fixColours(
        this, QPalette::Window, QColor(0x80, 0x80, 0x00), QPalette::WindowText, Qt::black);
    widgets::fixColours(
        this, QPalette::Button, QColor(0x80, 0x80, 0x00), QPalette::ButtonText, Qt::black);
    for (widgets::DbEdit *edit : { m_ui->DBEdit1, m_ui->DBEdit2, m_ui->DBEdit3 })
        widgets::useToolTipColours(edit, QPalette::Base, QPalette::Text);

    connectSignals();
}

TFormNuevoTema::~TFormNuevoTema() = default;

void TFormNuevoTema::connectSignals()
{
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this, &TFormNuevoTema::SpeedButton1Click);
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this, &TFormNuevoTema::SpeedButton2Click);
    m_ui->DBEdit3->installEventFilter(this);
}

void TFormNuevoTema::FormShow()
{
    guarded([&] { m_ui->DBEdit1->setFocus(Qt::OtherFocusReason); });
}

void TFormNuevoTema::SpeedButton1Click()
{
    guarded([&] { aceptar(); });
}

void TFormNuevoTema::SpeedButton2Click()
{
    guarded([&] { cancelar(); });
}

void TFormNuevoTema::DBEdit3Exit()
{
    guarded([&] {
        if (widgets::askSaveData(this))
            aceptar();
        else
            cancelar();
    });
}

void TFormNuevoTema::FormClose()
{
    // A row stored by "Aceptar" is in browse state by now, and Cancel leaves it alone.
    guarded([&] { m_datos.TTemas.Cancel(); });
}

void TFormNuevoTema::aceptar()
{
    if (auto *edit = qobject_cast<widgets::DbEdit *>(focusWidget()))
        edit->writeData();
    if (m_datos.TTemas.Modified())
        store::guardarTema(m_datos); // a refused row keeps the dialog open, still being edited
    close();
}

void TFormNuevoTema::cancelar()
{
    if (!widgets::askYesNo(this, QStringLiteral("Cancelar datos..."),
            QStringLiteral("¿Desea cancelar las modificaciones?"))) {
        m_ui->DBEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_datos.TTemas.Cancel();
    close();
}

void TFormNuevoTema::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_shown) {
        m_shown = true;
        widgets::centreOnScreen(*this);
    }
    FormShow();
}

void TFormNuevoTema::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept(); // hiding the dialog ends its exec()
}

void TFormNuevoTema::reject()
{
    // Closed from outside (as a box is dismissed), the dialog closes as the title-bar button
    // closes it.
    close();
}

void TFormNuevoTema::keyPressEvent(QKeyEvent *event)
{
    // Escape is no way out of this dialog: only its buttons and its title bar end it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormNuevoTema::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user leaving the note for another field of this dialog asks; a box or another
    // window taking the focus does not.
    if (watched == m_ui->DBEdit3)
        catalogue::whenUserLeaves(this, event, [this] { DBEdit3Exit(); });
    return QDialog::eventFilter(watched, event);
}
