// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldBinding.h"

#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"
#include "widgets/ErrorBox.h"

#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

namespace widgets {

// Keeps a control and one dataset field in step, both ways. Dataset signals lead to showData,
// which hands the row to m_show; a user's change is announced through startEditing and changed,
// and writeData hands it to m_write on focus loss or updateRecord. Two flags steer this:
// m_modified shields an unwritten change from a redraw, and m_showing, set by quietly, keeps
// showData from running inside the binding's own work.
FieldBinding::FieldBinding(QWidget *control, Show show, Write write)
    : QObject(control)
    , m_control(control)
    , m_show(std::move(show))
    , m_write(std::move(write))
    , m_follower(new LinkFollower(this, [this] { showData(); }))
{
}

void FieldBinding::setDataLink(store::DataLink *link, const QString &field)
{
    // Goes first: it drops the previous link's connections, and dataSet() below must already
    // answer for the new link.
    m_follower->setDataLink(link);
    m_field = field;
    m_modified = false;
    if (store::DataSet *ds = m_follower->dataSet()) {
        m_follower->on(ds, &store::DataSet::recordChanged, [this] { showData(); });
        m_follower->on(ds, &store::DataSet::valuesChanged, [this] { showData(); });
        m_follower->on(ds, &store::DataSet::stateChanged, [this] {
            if (!this->link() || !this->link()->dataSet().editing())
                m_modified = false;
            showData();
        });
        m_follower->on(ds, &store::DataSet::fieldChanged, [this](const QString &name) {
            // During writeData m_showing is true, so the binding's own write does not count as one
            // from elsewhere.
            if (name.compare(m_field, Qt::CaseInsensitive) == 0 && !m_showing) {
                m_modified = false; // written elsewhere: that value wins
                showData();
            }
        });
        m_follower->on(ds, &store::DataSet::updateRecord, [this] { writeData(); });
    }
    showData();
}

bool FieldBinding::writable(const store::DataSet &ds) const
{
    return link() && ds.field(m_field).kind != store::FieldKind::AutoInc && ds.canModify()
        && (ds.editing() || link()->autoEdit());
}

void FieldBinding::showData()
{
    if (m_showing)
        return;
    const store::DataSet *ds = link() ? &link()->dataSet() : nullptr;
    if (ds && (!ds->active() || ds->fieldIndex(m_field) < 0))
        ds = nullptr;
    if (m_modified && ds && ds->editing())
        return; // what is typed or chosen stays until it is written
    m_modified = false;
    quietly([&] { m_show(ds); });
}

bool FieldBinding::startEditing()
{
    if (!link())
        return false;
    if (link()->dataSet().editing())
        return true;
    bool editing = false;
    // A stateChanged raised by edit() finds m_showing set, so the control is not redrawn under the
    // user's change.
    quietly([&] { guarded([&] { editing = link()->edit(); }); });
    return editing;
}

void FieldBinding::discardChange()
{
    m_modified = false;
    showData();
}

void FieldBinding::writeData()
{
    if (!m_modified || !link() || !link()->dataSet().editing())
        return;
    quietly([&] { m_write(link()->dataSet()); });
    // Reached only when m_write did not throw; showData must follow quietly, or it would return at
    // once.
    m_modified = false;
    showData();
}

void FieldBinding::focusLeft(const QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (!guarded([this] { writeData(); })) {
        QTimer::singleShot(
            0, m_control, [control = m_control] { control->setFocus(Qt::OtherFocusReason); });
    }
}

void FieldBinding::quietly(const std::function<void()> &change)
{
    // Puts back the earlier value, even on an exception, so a nested call leaves the outer one
    // still marked.
    const QScopedValueRollback guard(m_showing, true);
    change();
}

} // namespace widgets
