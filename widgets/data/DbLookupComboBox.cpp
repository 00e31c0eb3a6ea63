// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "DbLookupComboBox.h"

#include "FieldBinding.h"
#include "LinkFollower.h"
#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"
#include "widgets/ErrorBox.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProxyStyle>

namespace widgets {

namespace {

// Lets the user set a record's key field by choosing a name from a second dataset, the lookup.
// Items are filled one per lookup row in the same order, so a combo index is also a lookup row
// number. For display, topicRow turns the record's key into such an index. For a choice, choose
// first moves the lookup's cursor, and the binding then copies the key from the row under it.
// Typed characters are matched in typedEntry, both for the closed box and for the open list.
constexpr int VisibleRows = 7;

// Styles that drop a list down as a menu show every entry at once; this list drops down as a
// list box of VisibleRows rows that scrolls.
class EstiloLista final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returned) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The timer starts on the first call, so only differences between two readings mean anything. It
// doesn't follow changes to the system's time of day.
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
    , m_binding(new FieldBinding(
          this, [this](const store::DataSet *ds) { setCurrentIndex(ds ? topicRow() : -1); },
          [this](store::DataSet &ds) {
              const store::FieldDef &def = ds.field(m_binding->field());
              // Takes the key from the row under the lookup's cursor, not from the combo index, so
              // the cursor must already be on the chosen row.
              ds.setValue(def.keyField, m_lookup->valueAt(m_lookup->recNo(), def.lookupKeyField));
          }))
    , m_follower(new LinkFollower(this,
          [this] {
              m_lookup = nullptr;
              fillItems();
          }))
    , m_clock(&steadyMilliseconds)
{
    setEditable(false);
    auto *estilo = new EstiloLista;
    // setStyle does not take ownership; the parent makes the style go away with the box.
    estilo->setParent(this);
    setStyle(estilo);
    setMaxVisibleItems(VisibleRows);
    // Qt sends activated only for a user's choice, not for setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_binding->showing())
            choose(index);
    });
    // Typing into the open list follows this control's rule, not the view's own search.
    view()->installEventFilter(this);
}

DbLookupComboBox::~DbLookupComboBox() = default;

// An empty clock brings back the built-in one.
void DbLookupComboBox::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&steadyMilliseconds);
}

// An unknown field, or one with no lookup dataset, leaves m_lookup null and the list empty. The
// binding gets its link before the last fillItems, which reads link and field from it.
void DbLookupComboBox::setDataLink(store::DataLink *link, const QString &field)
{
    m_follower->setDataLink(link);
    m_lookup = nullptr;
    m_typed.clear();
    if (const store::DataSet *ds = m_follower->dataSet()) {
        const int at = ds->fieldIndex(field);
        if (at >= 0)
            m_lookup = ds->fields()[at].lookupDataSet;
    }
    if (m_lookup) {
        const auto fill = [this] { fillItems(); };
        m_follower->on(m_lookup, &store::DataSet::reset, fill);
        m_follower->on(m_lookup, &store::DataSet::rowInserted, fill);
        m_follower->on(m_lookup, &store::DataSet::rowRemoved, fill);
        m_follower->on(m_lookup, &store::DataSet::rowChanged, fill);
        // The pointer is cleared first so that fillItems doesn't reach into the dataset being
        // destroyed.
        m_follower->on(m_lookup, &QObject::destroyed, [this] {
            m_lookup = nullptr;
            fillItems();
        });
    }
    m_binding->setDataLink(link, field);
    fillItems();
}

void DbLookupComboBox::fillItems()
{
    QStringList names;
    const store::DataLink *link = m_binding->link();
    if (link && m_lookup && m_lookup->active()) {
        const store::FieldDef &def = link->dataSet().field(m_binding->field());
        try {
            const int count = m_lookup->recordCount();
            names.reserve(count);
            for (int row = 0; row < count; ++row)
                names << m_lookup->textAt(row, def.lookupResultField);
        } catch (const std::exception &) {
            // A partly read list is dropped whole; the box shows no entries instead of some.
            names.clear();
        }
    }
    // Clearing and refilling shift the combo's current index by themselves. This runs inside
    // quietly so it isn't taken for a choice, and showData then displays the record's value again.
    m_binding->quietly([&] {
        clear();
        addItems(names);
    });
    m_binding->showData();
}

// If the record's key sits on lookup row 3, the result is 3, which is also the combo index. An
// empty key, a closed dataset, a read error or a row beyond the filled items gives -1, meaning no
// selection.
int DbLookupComboBox::topicRow() const
{
    const store::DataLink *link = m_binding->link();
    if (!link || !m_lookup || !link->dataSet().active() || !m_lookup->active())
        return -1;
    const store::DataSet &ds = link->dataSet();
    const store::FieldDef &def = ds.field(m_binding->field());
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

// Puts the lookup's cursor on the record's entry, or on the first row if it has none, before the
// list drops down. Nothing is written to the record here.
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
    const int row = m_lookup && m_lookup->active() ? m_lookup->recNo() : -1;
    // The highlight is set after the base call, once the list is up, and follows the lookup's
    // cursor.
    if (row >= 0 && row < count())
        view()->setCurrentIndex(model()->index(row, modelColumn()));
}

void DbLookupComboBox::choose(int lookupRow)
{
    guarded([&] {
        if (!m_lookup || !m_binding->link() || lookupRow < 0
            || lookupRow >= m_lookup->recordCount())
            return;
        // The topics table follows the choice in any state of the question.
        if (m_lookup->recNo() != lookupRow)
            m_lookup->moveTo(lookupRow);
        // The lookup's cursor has moved by now even if editing is refused; only the record stays
        // as it was.
        if (!m_binding->startEditing())
            return;
        m_binding->changed();
        m_binding->writeData(); // a choice is written at once
    });
    // Refused or written, the list shows what the row now holds.
    m_binding->discardChange();
}

// No value means the key isn't typing and the caller should handle it normally; -1 means it was
// used up without a match; otherwise the result is the entry to select. With "Pear" and "Plum",
// typing "p" gives Pear, "l" gives Plum, and a following "x" gives -1 while "pl" is kept.
std::optional<int> DbLookupComboBox::typedEntry(const QKeyEvent *event)
{
    const QString text = event->text();
    const bool plain
        = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const qint64 now = m_clock();
    // After a pause longer than TypeResetMs the next key starts a new search text.
    const bool fresh = m_typed.isEmpty() || now - m_lastKeyAt > TypeResetMs;
    // Backspace shortens the search text but leaves the selection alone.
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
    // Keys that match nothing also restart the pause.
    m_lastKeyAt = now;
    if (m_typed.size() + text.size() > TypeMaxLength)
        return -1;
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
    // Shows the entry first, without triggering a write; choose then writes it, or puts the old
    // one back if refused.
    m_binding->quietly([&] { setCurrentIndex(*entry); });
    choose(*entry);
}

bool DbLookupComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        // In the open list typing only moves the highlight; unlike in the closed box, nothing is
        // written yet. Arrows, Enter and Escape yield no entry and pass on to the base class.
        if (const std::optional<int> entry = typedEntry(static_cast<QKeyEvent *>(event))) {
            if (*entry >= 0)
                view()->setCurrentIndex(model()->index(*entry, modelColumn()));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace widgets
