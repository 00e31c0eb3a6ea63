// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConfirmDelete.h"

#include "ErrorBox.h"

namespace widgets {

// OK is also the default button, so Enter alone confirms; Escape or closing the box counts as
// Cancel and returns false.
bool confirmDelete(QWidget *parent)
{
    return showBox(QMessageBox::Question, QStringLiteral("Confirm"),
               QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel,
               QMessageBox::Ok, parent, QStringLiteral("ConfirmBox"))
        == QMessageBox::Ok;
}

} // namespace widgets
