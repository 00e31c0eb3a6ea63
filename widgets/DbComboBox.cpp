#include "DbComboBox.h"

#include "ErrorBox.h"

#include "store/DataLink.h"
#include "store/DataSet.h"

#include <QFocusEvent>
#include <QTimer>

namespace widgets {

DbComboBox::DbComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, &DbComboBox::chosen);
    showData();
}

DbComboBox::~DbComboBox() = default;

void DbComboBox::setDataLink(store::DataLink *link, const QString &field)
{
    if (m_link)
        disconnect(&m_link->dataSet(), nullptr, this, nullptr);
    m_link = link;
    m_field = field;
    m_dirty = false;
    if (m_link) {
        store::DataSet *ds = &m_link->dataSet();
        connect(ds, &store::DataSet::recordChanged, this, &DbComboBox::showData);
        connect(ds, &store::DataSet::stateChanged, this, [this] {
            if (!m_link->dataSet().editing())
                m_dirty = false;
            showData();
        });
        connect(ds, &store::DataSet::fieldChanged, this, [this](const QString &name) {
            if (name.compare(m_field, Qt::CaseInsensitive) == 0 && !m_showing) {
                m_dirty = false;
                showData();
            }
        });
        connect(ds, &store::DataSet::updateRecord, this, &DbComboBox::writeData);
        connect(link, &QObject::destroyed, this, [this] {
            m_link = nullptr;
            showData();
        });
    }
    showData();
}

void DbComboBox::setItems(const QStringList &items)
{
    m_showing = true;
    clear();
    addItems(items);
    m_showing = false;
    m_dirty = false;
    showData();
}

void DbComboBox::showData()
{
    if (m_showing)
        return; // the control itself is writing or starting an edit
    const store::DataSet *ds = m_link ? &m_link->dataSet() : nullptr;
    const bool active = ds && ds->active() && ds->fieldIndex(m_field) >= 0;
    if (m_dirty && active && ds->editing())
        return; // the choice stays until it is written
    m_dirty = false;
    int index = -1;
    if (active) {
        try {
            const QString value = ds->asText(m_field);
            if (!value.isEmpty())
                index = findText(value, Qt::MatchFixedString); // without regard to case
        } catch (const std::exception &) {
            index = -1;
        }
    }
    m_showing = true;
    setCurrentIndex(index);
    m_showing = false;
}

void DbComboBox::chosen(int)
{
    if (m_showing)
        return;
    bool writable = false;
    if (m_link) {
        m_showing = true;
        guarded([&] { writable = m_link->edit(); });
        m_showing = false;
    }
    if (!writable) {
        showData(); // refused: the stored value shows again
        return;
    }
    m_dirty = true;
}

void DbComboBox::writeData()
{
    if (!m_dirty || !m_link)
        return;
    store::DataSet &ds = m_link->dataSet();
    if (!ds.editing())
        return;
    const QString text = currentIndex() >= 0 ? currentText() : QString();
    m_showing = true;
    try {
        ds.setText(m_field, text);
    } catch (...) {
        m_showing = false;
        throw;
    }
    m_showing = false;
    m_dirty = false;
}

void DbComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (!guarded([this] { writeData(); }))
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace widgets
