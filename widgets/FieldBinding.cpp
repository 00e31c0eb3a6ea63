/*
 * Keeps a control and one field of a dataset in step. The dataset's signals lead to showData(); a
 * change by the user goes through startEditing(), changed() and writeData(). Two flags steer this:
 * m_modified keeps what the control holds from being shown over, and m_showing, set by quietly(),
 * marks the changes the binding makes itself.
 */
#include "FieldBinding.h"

#include "ErrorBox.h"
#include "store/DataLink.h"
#include "store/DataSet.h"

#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

namespace widgets {

FieldBinding::FieldBinding(QWidget *control, Show show, Write write)
    : QObject(control)
    , m_control(control)
    , m_show(std::move(show))
    , m_write(std::move(write))
{
}

void FieldBinding::disconnectLink()
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_dataSet = nullptr;
}

void FieldBinding::setDataLink(store::DataLink *link, const QString &field)
{
    disconnectLink();
    m_link = link;
    m_field = field;
    m_modified = false;
    if (m_link) {
        store::DataSet *ds = &m_link->dataSet();
        m_dataSet = ds;
        connect(ds, &store::DataSet::recordChanged, this, &FieldBinding::showData);
        connect(ds, &store::DataSet::valuesChanged, this, &FieldBinding::showData);
        connect(ds, &store::DataSet::stateChanged, this, [this] {
            // Cleared here as well because showData() returns early while m_showing is set, and
            // the mark would then live on into the next edit.
            if (!m_link || !m_link->dataSet().editing())
                m_modified = false;
            showData();
        });
        connect(ds, &store::DataSet::fieldChanged, this, [this](const QString &name) {
            // During writeData() m_showing is set, so a signal about the binding's own write is
            // passed over.
            if (name.compare(m_field, Qt::CaseInsensitive) == 0 && !m_showing) {
                m_modified = false; // written elsewhere: that value wins
                showData();
            }
        });
        connect(ds, &store::DataSet::updateRecord, this, &FieldBinding::writeData);
        connect(m_link, &QObject::destroyed, this, [this] {
            disconnectLink();
            showData();
        });
    }
    showData();
}

bool FieldBinding::writable(const store::DataSet &ds) const
{
    return m_link && ds.field(m_field).kind != store::FieldKind::AutoInc && ds.canModify()
        && (ds.editing() || m_link->autoEdit());
}

void FieldBinding::showData()
{
    if (m_showing)
        return;
    const store::DataSet *ds = m_link ? &m_link->dataSet() : nullptr;
    if (ds && (!ds->active() || ds->fieldIndex(m_field) < 0))
        ds = nullptr;
    if (m_modified && ds && ds->editing())
        return; // what is typed or chosen stays until it is written
    m_modified = false;
    quietly([&] { m_show(ds); });
}

bool FieldBinding::startEditing()
{
    if (!m_link)
        return false;
    if (m_link->dataSet().editing())
        return true;
    bool editing = false;
    // quietly() keeps the signals of the new edit from showing the stored value over the control;
    // after a refusal editing is still false.
    quietly([&] { guarded([&] { editing = m_link->edit(); }); });
    return editing;
}

void FieldBinding::discardChange()
{
    m_modified = false;
    showData();
}

void FieldBinding::writeData()
{
    if (!m_modified || !m_link || !m_link->dataSet().editing())
        return;
    // If m_write throws, m_modified stays true and the control keeps its content; quietly() still
    // puts m_showing back.
    quietly([&] { m_write(m_link->dataSet()); });
    m_modified = false;
    showData();
}

void FieldBinding::focusLeft(const QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (!guarded([this] { writeData(); })) {
        // The focus is still on its way to the other control, so taking it back waits for the
        // event loop; with m_control as context the call is dropped if the control is gone by
        // then.
        QTimer::singleShot(
            0, m_control, [control = m_control] { control->setFocus(Qt::OtherFocusReason); });
    }
}

void FieldBinding::quietly(const std::function<void()> &change)
{
    const QScopedValueRollback guard(m_showing, true);
    change();
}

} // namespace widgets
