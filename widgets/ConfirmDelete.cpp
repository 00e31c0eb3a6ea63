#include "ConfirmDelete.h"

#include <QMessageBox>

namespace widgets {

bool confirmDelete(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
        QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

} // namespace widgets
