// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyWindow.h"

#include <QSet>

namespace store {

namespace {

// What is left of a window once it has dropped what lay far behind the cursor.
constexpr int KeptKeys = KeyWindow::MaxKeys / 2;

} // namespace

KeyWindow::KeyWindow(Reader reader)
    : m_read(std::move(reader))
{
}

// The lists are made again in the new key form, because a list of integers cannot hold texts. The
// cursor goes to -1 and neither end counts as reached, so next() and prior() fail until first(),
// last(), seekKey() or fill() gives the window a row.
void KeyWindow::reset(bool integerKeys)
{
    m_integers = integerKeys;
    m_here = Stretch { KeyList(integerKeys) };
    m_spare = Stretch { KeyList(integerKeys) };
    m_hasSpare = false;
    m_before.clear();
    m_afterLast = KeyList(integerKeys);
    m_anchorOf.clear();
}

QVariant KeyWindow::current() const
{
    return m_here.at >= 0 ? m_here.keys.at(m_here.at) : QVariant();
}

bool KeyWindow::placed(const QVariant &key) const
{
    return !m_anchorOf.isEmpty() && m_anchorOf.contains(keyText(key));
}

// Reads pages until one holds a key that was not placed here, or until the table ends. Placed keys
// are left out because the window shows them in their group. The result is nearest first, so a
// backward read gives descending keys. *end tells whether nothing lies beyond them.
KeyList KeyWindow::baseKeys(QVariant bound, bool forwards, bool inclusive, bool *end) const
{
    KeyList found(m_integers);
    for (;;) {
        const Page page = m_read(bound, forwards, inclusive);
        for (int i = 0; i < page.keys.size(); ++i) {
            const QVariant key = page.keys.at(i);
            if (!placed(key))
                found.append(key);
        }
        // An empty page ends the reading too, as it has no last key to read on from.
        if (page.last || page.keys.isEmpty()) {
            *end = true;
            return found;
        }
        if (!found.isEmpty()) {
            *end = false;
            return found;
        }
        // Every row of the page is one of ours, shown where it was inserted: read on.
        bound = page.keys.last();
        // The bound is now a key already seen; an inclusive read would bring it back.
        inclusive = false;
    }
}

// A unit is a row of the key order with the rows placed before it. With 7 and 8 placed before 5,
// the list gains 7, 8, 5.
void KeyWindow::appendUnit(KeyList &to, const QVariant &base) const
{
    if (!m_before.isEmpty()) {
        const auto group = m_before.constFind(keyText(base));
        if (group != m_before.constEnd())
            to.append(*group);
    }
    to.append(base);
}

// The swap happens even when the spare does not reach the wanted end: the caller then overwrites
// what came into m_here, and the stretch just left becomes the spare. The cursor is not set here;
// first() and last() set it afterwards.
bool KeyWindow::jumpTo(bool start)
{
    const bool reaches = m_hasSpare && (start ? m_spare.atStart : m_spare.atEnd);
    std::swap(m_here, m_spare);
    m_hasSpare = true;
    return reaches;
}

void KeyWindow::loadFirst()
{
    if (jumpTo(true))
        return;
    bool end = false;
    const KeyList keys = baseKeys({}, true, false, &end);
    m_here.keys = KeyList(m_integers);
    for (int i = 0; i < keys.size(); ++i)
        appendUnit(m_here.keys, keys.at(i));
    m_here.atStart = true;
    m_here.atEnd = end;
    // Without keys both bounds stay null, but then both ends are reached and nothing is read from
    // them.
    m_here.low = keys.isEmpty() ? QVariant() : keys.first();
    m_here.high = keys.isEmpty() ? QVariant() : keys.last();
    if (end)
        m_here.keys.append(m_afterLast);
}

void KeyWindow::loadLast()
{
    if (jumpTo(false))
        return;
    bool start = false;
    const KeyList keys = baseKeys({}, false, false, &start);
    m_here.keys = KeyList(m_integers);
    // The keys came highest first, so they are walked backwards to put the window in ascending
    // order, and keys.first() is its high bound.
    for (int i = keys.size() - 1; i >= 0; --i)
        appendUnit(m_here.keys, keys.at(i));
    m_here.keys.append(m_afterLast);
    m_here.atEnd = true;
    m_here.atStart = start;
    m_here.high = keys.isEmpty() ? QVariant() : keys.first();
    m_here.low = keys.isEmpty() ? QVariant() : keys.last();
}

// Tells whether rows were added. Finding the end without any new row gives false but still sets
// atEnd, so the next call reads nothing.
bool KeyWindow::extendForward()
{
    if (m_here.atEnd)
        return false;
    bool end = false;
    const KeyList keys = baseKeys(m_here.high, true, false, &end);
    const int before = m_here.keys.size();
    for (int i = 0; i < keys.size(); ++i)
        appendUnit(m_here.keys, keys.at(i));
    if (!keys.isEmpty())
        m_here.high = keys.last();
    if (end) {
        m_here.atEnd = true;
        m_here.keys.append(m_afterLast);
    }
    return m_here.keys.size() > before;
}

// Gives the number of rows put in front, placed ones included, by which prior() must move the
// cursor to keep it on its row.
int KeyWindow::extendBackward()
{
    if (m_here.atStart)
        return 0;
    bool start = false;
    const KeyList keys = baseKeys(m_here.low, false, false, &start);
    KeyList chunk(m_integers);
    for (int i = keys.size() - 1; i >= 0; --i)
        appendUnit(chunk, keys.at(i));
    m_here.keys.insert(0, chunk);
    if (!keys.isEmpty())
        m_here.low = keys.last();
    if (start)
        m_here.atStart = true;
    return chunk.size();
}

void KeyWindow::trimFront()
{
    // Whole rows of the key order with the rows placed before them, all behind the cursor.
    if (m_here.keys.size() <= MaxKeys)
        return;
    int cut = 0;
    // The cut advances only past a row of the key order, so no group is parted from its anchor.
    // With 513 keys, none placed, and the cursor at 512, cut ends at 257: 256 keys stay and the
    // cursor becomes 255.
    for (int i = 0; i < m_here.at && m_here.keys.size() - cut > KeptKeys; ++i) {
        if (!placed(m_here.keys.at(i)))
            cut = i + 1;
    }
    if (cut == 0)
        return;
    m_here.keys.remove(0, cut);
    m_here.at -= cut;
    // A window that held every row is no longer complete after this, and its rows lose their
    // numbers until it is filled again.
    m_here.atStart = false;
    // The bound must be a row of the key order: a placed row's key says nothing about where the
    // window begins in that order.
    m_here.low = QVariant();
    for (int i = 0; i < m_here.keys.size(); ++i) {
        if (!placed(m_here.keys.at(i))) {
            m_here.low = m_here.keys.at(i);
            break;
        }
    }
}

void KeyWindow::trimBack()
{
    if (m_here.keys.size() <= MaxKeys)
        return;
    int keep = m_here.keys.size();
    bool endDropped = false;
    if (m_here.atEnd) {
        // The rows after the last one go as a block or not at all; when the cursor is among them,
        // nothing is dropped.
        if (keep - m_afterLast.size() <= m_here.at)
            return;
        keep -= m_afterLast.size();
        endDropped = true;
    }
    // Each turn drops one whole unit from the end, found by stepping back over the placed rows
    // before its anchor, and stops at the unit holding the cursor.
    while (keep > KeptKeys) {
        int start = keep - 1;
        while (start > 0 && placed(m_here.keys.at(start - 1)))
            --start;
        if (start <= m_here.at)
            break;
        keep = start;
    }
    if (keep == m_here.keys.size())
        return;
    m_here.keys.remove(keep, m_here.keys.size() - keep);
    if (endDropped)
        m_here.atEnd = false;
    m_here.high = QVariant();
    for (int i = m_here.keys.size() - 1; i >= 0; --i) {
        if (!placed(m_here.keys.at(i))) {
            m_here.high = m_here.keys.at(i);
            break;
        }
    }
}

bool KeyWindow::first()
{
    if (!m_here.atStart)
        loadFirst();
    m_here.at = m_here.keys.isEmpty() ? -1 : 0;
    return m_here.at >= 0;
}

bool KeyWindow::last()
{
    if (!m_here.atEnd)
        loadLast();
    m_here.at = m_here.keys.size() - 1;
    return m_here.at >= 0;
}

// Reads only when the cursor is on the last row at hand. The trim comes after the move and takes
// rows from behind the cursor; prior() does the reverse and trims ahead of it.
bool KeyWindow::next()
{
    if (m_here.at < 0)
        return false;
    if (m_here.at + 1 >= m_here.keys.size() && !extendForward())
        return false;
    ++m_here.at;
    trimFront();
    return true;
}

bool KeyWindow::prior()
{
    if (m_here.at < 0)
        return false;
    if (m_here.at == 0) {
        const int added = extendBackward();
        if (added == 0)
            return false;
        m_here.at += added;
    }
    --m_here.at;
    trimBack();
    return true;
}

bool KeyWindow::seekKey(const QVariant &key)
{
    if (key.isNull())
        return first();
    bool end = false;
    // The read includes key itself, so its first result is key's row or, when that is gone, the
    // next one. No result means that nothing lies at or after key.
    const KeyList keys = baseKeys(key, true, true, &end);
    if (keys.isEmpty())
        return last();
    m_hasSpare = false;
    m_here.keys = KeyList(m_integers);
    for (int i = 0; i < keys.size(); ++i)
        appendUnit(m_here.keys, keys.at(i));
    // Whether rows lie before key is not known, so the start counts as not reached and prior()
    // will read to find out.
    m_here.atStart = false;
    m_here.atEnd = end;
    m_here.low = keys.first();
    m_here.high = keys.last();
    if (end)
        m_here.keys.append(m_afterLast);
    // Position 0 is the sought row only while no rows are placed before it, hence the reset that
    // must come first.
    m_here.at = 0;
    return true;
}

// Makes the group when it is missing and returns a reference into m_before, to be used before that
// hash changes again. A null anchor stands for the rows after the last one.
KeyList &KeyWindow::groupOf(const QVariant &anchor)
{
    if (anchor.isNull())
        return m_afterLast;
    const QString text = keyText(anchor);
    auto group = m_before.find(text);
    if (group == m_before.end())
        group = m_before.insert(text, KeyList(m_integers));
    return *group;
}

void KeyWindow::unplace(const QVariant &key)
{
    const QVariant anchor = m_anchorOf.take(keyText(key));
    KeyList &group = groupOf(anchor);
    const int at = group.indexOf(key);
    if (at >= 0)
        group.removeAt(at);
    // An emptied group is taken out, so that m_before holds no anchor without rows.
    if (!anchor.isNull() && group.isEmpty())
        m_before.remove(keyText(anchor));
}

void KeyWindow::placeBefore(int from, const KeyList &keys)
{
    // keys lie in the window just before from; they now come before whatever follows them.
    while (from >= m_here.keys.size() && extendForward()) { }
    // The row at from is the anchor, or shares its own anchor when it is itself placed. With no
    // row there, the anchor stays null: after the last row.
    QVariant anchor;
    if (from < m_here.keys.size()) {
        const QVariant next = m_here.keys.at(from);
        anchor = placed(next) ? m_anchorOf.value(keyText(next)) : next;
    }
    // The keys go to the front of the group because they stood at the end of a unit, so what
    // follows them is the start of the next one.
    groupOf(anchor).insert(0, keys);
    for (int i = 0; i < keys.size(); ++i)
        m_anchorOf.insert(keyText(keys.at(i)), anchor);
}

void KeyWindow::inserted(const QVariant &key, bool atEnd)
{
    // The spare lacks the new row, and a later jump would show it without that row.
    m_hasSpare = false;
    const QVariant at = current();
    if (atEnd || at.isNull()) {
        m_afterLast.append(key);
        m_anchorOf.insert(keyText(key), QVariant());
        // m_afterLast already holds the key, so loadLast() brings it in by itself; appending it
        // here as well would show it twice.
        if (m_here.atEnd)
            m_here.keys.append(key);
        else
            loadLast();
        m_here.at = m_here.keys.size() - 1;
        return;
    }
    // With 7 placed before 5 and the cursor on 7, a new 9 gives 9, 7, 5; with the cursor on 5 it
    // gives 7, 9, 5. The cursor's index does not change and so lands on the new row.
    const QVariant anchor = placed(at) ? m_anchorOf.value(keyText(at)) : at;
    KeyList &group = groupOf(anchor);
    const int before = placed(at) ? group.indexOf(at) : group.size();
    group.insert(before, key);
    m_anchorOf.insert(keyText(key), anchor);
    m_here.keys.insert(m_here.at, key);
}

void KeyWindow::rekeyed(const QVariant &oldKey, const QVariant &newKey)
{
    if (m_here.at < 0 || sameKey(oldKey, newKey))
        return;
    m_hasSpare = false;
    m_here.keys.replace(m_here.at, newKey);
    if (placed(oldKey)) {
        const QVariant anchor = m_anchorOf.take(keyText(oldKey));
        KeyList &group = groupOf(anchor);
        group.replace(group.indexOf(oldKey), newKey);
        m_anchorOf.insert(keyText(newKey), anchor);
        return;
    }
    // Its new key would put it elsewhere in the key order: it stays, as one of the rows placed
    // here, and so do the rows placed before it.
    KeyList moved = m_before.take(keyText(oldKey));
    // take() gives a default list, one of integers, when nothing was placed before the row; a text
    // key needs a list of texts.
    if (moved.integers() != m_integers)
        moved = KeyList(m_integers);
    moved.append(newKey);
    // Marked as placed before placeBefore() reads on, so that a page holding the new key leaves it
    // out. The null is replaced there by the real anchor.
    m_anchorOf.insert(keyText(newKey), QVariant());
    placeBefore(m_here.at + 1, moved);
}

void KeyWindow::removed()
{
    if (m_here.at < 0)
        return;
    m_hasSpare = false;
    const QVariant key = current();
    m_here.keys.removeAt(m_here.at);
    if (placed(key)) {
        unplace(key);
    } else {
        // The rows placed before it now come before the row that followed it.
        KeyList orphans = m_before.take(keyText(key));
        if (!orphans.isEmpty() && orphans.integers() == m_integers)
            placeBefore(m_here.at, orphans);
    }
    // The index now points at the row that followed. When there is none, it falls back to the last
    // row at hand.
    if (m_here.at >= m_here.keys.size() && !extendForward())
        m_here.at = m_here.keys.size() - 1;
    // The stretch may be empty while rows still lie before it; the last of those read is the one
    // just before the removed row.
    if (m_here.at < 0 && extendBackward() > 0)
        m_here.at = m_here.keys.size() - 1;
}

// These are the anchors, once each, and the cursor's key unless it is placed, since a placed
// cursor returns with its group. Rows after the last one need no key in base.
QVariantList KeyWindow::keysToKeep() const
{
    QVariantList keys;
    QSet<QString> seen;
    for (const QVariant &anchor : m_anchorOf) {
        if (!anchor.isNull() && !seen.contains(keyText(anchor))) {
            seen.insert(keyText(anchor));
            keys << anchor;
        }
    }
    const QVariant cursor = current();
    if (!cursor.isNull() && !placed(cursor) && !seen.contains(keyText(cursor)))
        keys << cursor;
    return keys;
}

bool KeyWindow::fill(const KeyList &base)
{
    m_hasSpare = false;
    const QVariant cursor = current();
    KeyList all(m_integers);
    if (m_anchorOf.isEmpty()) {
        all = base;
    } else {
        all.reserve(base.size() + static_cast<int>(m_anchorOf.size()));
        QSet<QString> anchors;
        // A placed key found in base is skipped there and comes out with its group: base 1, 2, 3,
        // 4 with 4 placed before 2 gives 1, 4, 2, 3.
        for (int i = 0; i < base.size(); ++i) {
            const QVariant key = base.at(i);
            const QString text = keyText(key);
            if (m_anchorOf.contains(text))
                continue;
            const auto group = m_before.constFind(text);
            if (group != m_before.constEnd()) {
                all.append(*group);
                anchors.insert(text);
            }
            all.append(key);
        }
        // Rows placed before a row that base lacks go before the rows placed after the last.
        for (auto group = m_before.cbegin(); group != m_before.cend(); ++group) {
            if (!anchors.contains(group.key()))
                all.append(group.value());
        }
        all.append(m_afterLast);
    }
    m_here.keys = all;
    // low and high are not set: with both ends reached nothing is read from them, and a trim works
    // out the one it makes necessary.
    m_here.atStart = true;
    m_here.atEnd = true;
    m_here.at = cursor.isNull() ? -1 : m_here.keys.indexOf(cursor);
    // Having had no row is not a loss: the cursor goes to the first row, if any, and the answer is
    // still true. Only a cursor whose row is missing gives false.
    if (m_here.at >= 0 || cursor.isNull()) {
        if (m_here.at < 0 && !m_here.keys.isEmpty())
            m_here.at = 0;
        return true;
    }
    m_here.at = m_here.keys.isEmpty() ? -1 : 0;
    return false;
}

} // namespace store
