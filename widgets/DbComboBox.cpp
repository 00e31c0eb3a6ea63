/*
 * Shows a field's value as the matching entry of a fixed list and takes the user's pick back to
 * the row. A pick starts an edit and marks the binding dirty; its text reaches the field when the
 * focus leaves or the dataset stores the row. While the control changes itself, m_binding.showing
 * is set so that chosen() ignores it.
 */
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
    // Refilling drops a pick not yet written, since its entry may be gone from the new list.
    m_binding.dirty = false;
    showData();
}

void DbComboBox::showData()
{
    const store::DataSet *ds = nullptr;
    if (!m_binding.mayShow(ds))
        return;
    const bool active = ds != nullptr;
    int index = -1;
    if (active) {
        try {
            const QString value = ds->asText(m_binding.field);
            // An empty or unlisted value keeps index -1, so no entry shows.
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
    if (!m_binding.startEditing()) {
        showData(); // refused: the stored value shows again
        return;
    }
    m_binding.dirty = true;
}

void DbComboBox::writeData() { m_binding.write(currentIndex() >= 0 ? currentText() : QString()); }

void DbComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // The focus comes back through the event loop because the change of focus is still under way
    // here.
    if (!guarded([this] { writeData(); }))
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace widgets
