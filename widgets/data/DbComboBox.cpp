// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DbComboBox.h"

#include "FieldBinding.h"
#include "store/dataset/DataSet.h"

#include <QFocusEvent>

namespace widgets {

DbComboBox::DbComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_binding(new FieldBinding(
          this, [this](const store::DataSet *ds) { showField(ds); },
          [this](store::DataSet &ds) {
              // With no item current a null string is written, not the text of some item.
              ds.setText(m_binding->field(), currentIndex() >= 0 ? currentText() : QString());
          }))
{
    setEditable(false);
    // activated comes only from the user's choices, not from setCurrentIndex(), so showing a value
    // does not run chosen().
    connect(this, &QComboBox::activated, this, &DbComboBox::chosen);
    m_binding->showData();
}

DbComboBox::~DbComboBox() = default;

void DbComboBox::setDataLink(store::DataLink *link, const QString &field)
{
    m_binding->setDataLink(link, field);
}

void DbComboBox::setItems(const QStringList &items)
{
    // Filling an empty list makes its first item current by itself, which is no choice of the
    // user's.
    m_binding->quietly([&] {
        clear();
        addItems(items);
    });
    m_binding->discardChange();
}

void DbComboBox::showField(const store::DataSet *ds)
{
    // No dataset, an empty value, a value not in the list and a failed read all end at -1, which
    // shows blank.
    int index = -1;
    if (ds) {
        try {
            const QString value = ds->asText(m_binding->field());
            if (!value.isEmpty())
                index = findText(value, Qt::MatchFixedString); // without regard to case
        } catch (const std::exception &) {
            index = -1;
        }
    }
    setCurrentIndex(index);
}

void DbComboBox::chosen()
{
    if (m_binding->showing())
        return;
    // The list already shows the new item by now, so a refusal has to put the stored value back.
    if (!m_binding->startEditing()) {
        m_binding->showData(); // refused: the stored value shows again
        return;
    }
    // Nothing is written to the field here; the constructor's second callback does that, from the
    // item then current.
    m_binding->changed();
}

void DbComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    m_binding->focusLeft(event);
}

} // namespace widgets
