#include "FieldBinding.h"

#include "ErrorBox.h"

#include <QScopedValueRollback>

namespace widgets {

bool FieldBinding::mayShow(const store::DataSet *&shown)
{
    if (showing)
        return false;
    const store::DataSet *ds = link ? &link->dataSet() : nullptr;
    shown = ds && ds->active() && ds->fieldIndex(field) >= 0 ? ds : nullptr;
    if (dirty && shown && ds->editing())
        return false; // what is typed or chosen stays until it is written
    dirty = false;
    return true;
}

bool FieldBinding::startEditing()
{
    if (!link)
        return false;
    if (link->dataSet().editing())
        return true;
    bool writable = false;
    const QScopedValueRollback guard(showing, true);
    guarded([&] { writable = link->edit(); });
    return writable;
}

bool FieldBinding::write(const QString &text)
{
    if (!dirty || !link || !link->dataSet().editing())
        return false;
    {
        const QScopedValueRollback guard(showing, true);
        link->dataSet().setText(field, text);
    }
    dirty = false;
    return true;
}

} // namespace widgets
