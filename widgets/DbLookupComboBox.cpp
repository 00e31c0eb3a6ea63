/*
 * Keeps item index and lookup row number equal: fillItems() adds one name per row in row order,
 * and topicRow(), showPopup() and choose() rely on it. A pick, or a letter typed into the closed
 * list, ends in choose(), which moves the lookup cursor, starts an edit and sets the key;
 * showData() then selects the entry for the key the row really holds. While m_showing is set,
 * showData() does nothing, so signals set off by the control's own changes do not disturb it.
 */
#include "DbLookupComboBox.h"

#include "ErrorBox.h"
#include "store/DataLink.h"
#include "store/DataSet.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace widgets {

namespace {

constexpr int VisibleRows = 7;

// Counts from the first call; typedEntry() uses only differences between readings, so the starting
// point does not matter.
qint64 steadyMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

DbLookupComboBox::DbLookupComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_clock(&steadyMilliseconds)
{
    setEditable(false);
    setMaxVisibleItems(VisibleRows);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_showing)
            choose(index);
    });
    // Typing into the open list follows this control's rule, not the view's own search.
    view()->installEventFilter(this);
}

DbLookupComboBox::~DbLookupComboBox() = default;

void DbLookupComboBox::setClock(Clock clock)
{
    // An empty clock brings back the built-in one, so m_clock can be called without a check.
    m_clock = clock ? std::move(clock) : Clock(&steadyMilliseconds);
}

void DbLookupComboBox::setDataLink(store::DataLink *link, const QString &field)
{
    if (m_link)
        disconnect(&m_link->dataSet(), nullptr, this, nullptr);
    if (m_lookup)
        disconnect(m_lookup, nullptr, this, nullptr);
    m_link = link;
    m_field = field;
    m_lookup = nullptr;
    m_typed.clear();
    if (m_link) {
        store::DataSet *ds = &m_link->dataSet();
        const int at = ds->fieldIndex(m_field);
        // An unknown field leaves m_lookup null, so code that has checked m_lookup may ask the
        // dataset for the field's definition.
        if (at >= 0)
            m_lookup = ds->fields()[at].lookupDataSet;
        connect(ds, &store::DataSet::recordChanged, this, &DbLookupComboBox::showData);
        connect(ds, &store::DataSet::stateChanged, this, &DbLookupComboBox::showData);
        connect(ds, &store::DataSet::valuesChanged, this, &DbLookupComboBox::showData);
        connect(link, &QObject::destroyed, this, [this] {
            m_link = nullptr;
            m_lookup = nullptr;
            fillItems();
        });
    }
    if (m_lookup) {
        connect(m_lookup, &store::DataSet::reset, this, &DbLookupComboBox::fillItems);
        connect(m_lookup, &store::DataSet::rowInserted, this, &DbLookupComboBox::fillItems);
        connect(m_lookup, &store::DataSet::rowRemoved, this, &DbLookupComboBox::fillItems);
        connect(m_lookup, &store::DataSet::rowChanged, this, &DbLookupComboBox::fillItems);
        connect(m_lookup, &QObject::destroyed, this, [this] {
            m_lookup = nullptr;
            fillItems();
        });
    }
    fillItems();
}

store::DataSet *DbLookupComboBox::lookupDataSet() const { return m_lookup; }

QString DbLookupComboBox::keyField() const
{
    if (!m_link)
        return {};
    const store::DataSet &ds = m_link->dataSet();
    const int at = ds.fieldIndex(m_field);
    return at >= 0 ? ds.fields()[at].keyField : QString();
}

// Rebuilds the whole list on any change of the lookup rows, since one inserted row shifts the
// index of those after it. A row that cannot be read empties the list rather than leaving names at
// wrong indexes.
void DbLookupComboBox::fillItems()
{
    QStringList names;
    if (m_link && m_lookup && m_lookup->active()) {
        const store::FieldDef &def = m_link->dataSet().field(m_field);
        try {
            const int count = m_lookup->recordCount();
            names.reserve(count);
            for (int row = 0; row < count; ++row)
                names << m_lookup->textAt(row, def.lookupResultField);
        } catch (const std::exception &) {
            names.clear();
        }
    }
    m_showing = true;
    clear();
    addItems(names);
    m_showing = false;
    showData();
}

// Finds the lookup row whose key equals the current row's key field. Null keys, closed datasets,
// read errors and rows beyond the filled list all give -1, which selects no entry.
int DbLookupComboBox::topicRow() const
{
    if (!m_link || !m_lookup || !m_link->dataSet().active() || !m_lookup->active())
        return -1;
    const store::DataSet &ds = m_link->dataSet();
    const store::FieldDef &def = ds.field(m_field);
    try {
        const QVariant key = ds.value(def.keyField);
        if (key.isNull() || !key.isValid())
            return -1;
        const int row = m_lookup->locate(def.lookupKeyField, key);
        return row < count() ? row : -1;
    } catch (const std::exception &) {
        return -1;
    }
}

void DbLookupComboBox::showData()
{
    if (m_showing)
        return;
    m_showing = true;
    setCurrentIndex(topicRow());
    m_showing = false;
}

// Puts the lookup cursor on the current topic, or on the first row when there is none, before the
// list opens. The list opens even if that move fails.
void DbLookupComboBox::showPopup()
{
    guarded([this] {
        if (!m_lookup || !m_lookup->active() || count() == 0)
            return;
        int row = topicRow();
        if (row < 0)
            row = 0;
        if (m_lookup->recNo() != row)
            m_lookup->moveTo(row);
    });
    QComboBox::showPopup();
    // Done after the base call, which highlights the combo's own current entry; without a topic
    // that is none, while the cursor stands on a row.
    const int row = m_lookup && m_lookup->active() ? m_lookup->recNo() : -1;
    if (row >= 0 && row < count())
        view()->setCurrentIndex(model()->index(row, modelColumn()));
}

void DbLookupComboBox::choose(int lookupRow)
{
    guarded([&] {
        if (!m_lookup || !m_link || lookupRow < 0 || lookupRow >= m_lookup->recordCount())
            return;
        // The topics table follows the choice in any state of the question.
        if (m_lookup->recNo() != lookupRow)
            m_lookup->moveTo(lookupRow);
        bool writable = false;
        m_showing = true;
        try {
            // Starting the edit may signal a state change while the old key is still stored;
            // m_showing keeps showData() from selecting the old entry meanwhile.
            writable = m_link->edit();
        } catch (...) {
            // Left set, the flag would block every later showData().
            m_showing = false;
            throw;
        }
        m_showing = false;
        if (!writable)
            return;
        const store::FieldDef &def = m_link->dataSet().field(m_field);
        m_link->dataSet().setValue(
            def.keyField, m_lookup->valueAt(m_lookup->recNo(), def.lookupKeyField));
    });
    // Runs after success, refusal and error alike, so a pick that was not stored gives way to the
    // stored one.
    showData();
}

// Returns no value for a key that is not typing, which the caller passes on; -1 for a key used up
// without a match; otherwise the item to go to.
std::optional<int> DbLookupComboBox::typedEntry(const QKeyEvent *event)
{
    const QString text = event->text();
    const bool plain
        = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const qint64 now = m_clock();
    // With a last key at 1000 ms, a key at 3000 still continues the word and one at 3001 starts a
    // new one.
    const bool fresh = m_typed.isEmpty() || now - m_lastKeyAt > TypeResetMs;
    if (plain && event->key() == Qt::Key_Backspace) {
        if (fresh)
            m_typed.clear();
        m_typed.chop(1);
        m_lastKeyAt = now;
        return -1;
    }
    const bool typing = plain && !text.isEmpty() && text.at(0).isPrint()
        && !(text == QStringLiteral(" ") && fresh); // a space on its own opens the list
    if (!typing)
        return std::nullopt;
    if (fresh)
        m_typed.clear();
    m_lastKeyAt = now;
    // With 31 characters held, one more makes 32 and is ignored, though it still renews the time
    // limit.
    if (m_typed.size() + text.size() > TypeMaxLength)
        return -1;
    // With items Alba and Arco, "a" gives 0 and "r" then gives 1; an "x" matches nothing and
    // leaves "ar" as the typed text.
    const QString wanted = m_typed + text;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
            m_typed = wanted;
            return i;
        }
    }
    return -1; // the text typed so far stays
}

void DbLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    const std::optional<int> entry = typedEntry(event);
    if (!entry) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    if (*entry < 0)
        return;
    m_showing = true;
    setCurrentIndex(*entry);
    m_showing = false;
    // setCurrentIndex() does not emit activated, so the choice has to be stored by a direct call.
    choose(*entry);
}

bool DbLookupComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        if (const std::optional<int> entry = typedEntry(static_cast<QKeyEvent *>(event))) {
            // Only the highlight moves while the list is open; the key is written once the entry
            // is picked and activated fires.
            if (*entry >= 0)
                view()->setCurrentIndex(model()->index(*entry, modelColumn()));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace widgets
