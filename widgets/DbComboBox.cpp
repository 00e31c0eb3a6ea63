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
    m_binding.bind(
        this, link, field, [this] { showData(); }, [this] { writeData(); });
}

void DbComboBox::setItems(const QStringList &items)
{
    m_binding.showing = true;
    clear();
    addItems(items);
    m_binding.showing = false;
    m_binding.dirty = false;
    showData();
}

void DbComboBox::showData()
{
    if (m_binding.showing)
        return; // the control itself is writing or starting an edit
    const store::DataSet *ds = m_binding.link ? &m_binding.link->dataSet() : nullptr;
    const bool active = ds && ds->active() && ds->fieldIndex(m_binding.field) >= 0;
    if (m_binding.dirty && active && ds->editing())
        return; // the choice stays until it is written
    m_binding.dirty = false;
    int index = -1;
    if (active) {
        try {
            const QString value = ds->asText(m_binding.field);
            if (!value.isEmpty())
                index = findText(value, Qt::MatchFixedString); // without regard to case
        } catch (const std::exception &) {
            index = -1;
        }
    }
    m_binding.showing = true;
    setCurrentIndex(index);
    m_binding.showing = false;
}

void DbComboBox::chosen(int)
{
    if (m_binding.showing)
        return;
    bool writable = false;
    if (m_binding.link) {
        m_binding.showing = true;
        guarded([&] { writable = m_binding.link->edit(); });
        m_binding.showing = false;
    }
    if (!writable) {
        showData(); // refused: the stored value shows again
        return;
    }
    m_binding.dirty = true;
}

void DbComboBox::writeData()
{
    if (!m_binding.dirty || !m_binding.link)
        return;
    store::DataSet &ds = m_binding.link->dataSet();
    if (!ds.editing())
        return;
    const QString text = currentIndex() >= 0 ? currentText() : QString();
    m_binding.showing = true;
    try {
        ds.setText(m_binding.field, text);
    } catch (...) {
        m_binding.showing = false;
        throw;
    }
    m_binding.showing = false;
    m_binding.dirty = false;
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
