#include "ChildHelpers.h"

#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QWidget>

namespace catalogue {

namespace {

class ToolTipEater final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool confirmar(QWidget *parent, const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No,
        parent);
    box.setObjectName(QStringLiteral("Confirmar"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void hideToolTip(QWidget *button)
{
    button->installEventFilter(new ToolTipEater(button));
}

bool userMovedFocus(int reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::MouseFocusReason;
}

} // namespace catalogue
