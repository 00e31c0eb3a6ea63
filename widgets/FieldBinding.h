// What a control bound to one field of a dataset keeps: the link, the field, whether it holds
// text not yet written into the row; and the wiring that shows the row again when the cursor
// moves, the state changes or the field is written elsewhere, and writes the control's text
// when the dataset stores the row.
#pragma once

#include "store/DataLink.h"
#include "store/DataSet.h"

#include <QObject>
#include <QString>

#include <functional>

namespace widgets {

struct FieldBinding {
    store::DataLink *link = nullptr;
    QString field;
    bool dirty = false; // typed or chosen, not yet written into the row
    bool showing = false; // the control itself is writing or starting an edit

    void bind(QObject *control, store::DataLink *newLink, const QString &newField,
        const std::function<void()> &show, const std::function<void()> &write)
    {
        if (link)
            QObject::disconnect(&link->dataSet(), nullptr, control, nullptr);
        link = newLink;
        field = newField;
        dirty = false;
        if (link) {
            store::DataSet *ds = &link->dataSet();
            QObject::connect(ds, &store::DataSet::recordChanged, control, show);
            QObject::connect(ds, &store::DataSet::stateChanged, control, [this, show] {
                if (!link->dataSet().editing())
                    dirty = false;
                show();
            });
            QObject::connect(
                ds, &store::DataSet::fieldChanged, control, [this, show](const QString &name) {
                    if (name.compare(field, Qt::CaseInsensitive) == 0 && !showing) {
                        dirty = false;
                        show();
                    }
                });
            QObject::connect(ds, &store::DataSet::updateRecord, control, write);
            QObject::connect(link, &QObject::destroyed, control, [this, show] {
                link = nullptr;
                show();
            });
        }
        show();
    }

    // The dataset whose current row the control shows now, or nullptr when it has nothing to
    // show (no link, a closed dataset, an unknown field). False when the control must not show
    // the row at all: while it writes itself, or while it holds a change of the row being edited.
    bool mayShow(const store::DataSet *&shown);

    // A change is about to be made: true when the row may now be written (an auto-edit link
    // puts a browsing dataset into edit state); a refusal is shown by the error handler.
    bool startEditing();

    // Writes text into the field when the control holds an unwritten change and the row is being
    // edited; true when it did. A refused value is thrown, and the change stays unwritten.
    bool write(const QString &text);
};

} // namespace widgets
