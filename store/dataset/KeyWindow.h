// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which a table's rows are walked, held a window at a time around the cursor: the
// rows in key order, read a page at a time next to the rows at hand, and the rows stored here
// since the rows were last read, which stay where they were inserted (before the row that was
// current, or after the last one) rather than where their key would put them. A window that
// holds every row numbers them.
#pragma once

#include "KeyList.h"

#include <QHash>

#include <functional>

namespace store {

class KeyWindow {
public:
    struct Page {
        KeyList keys; // nearest first
        bool last = false; // nothing lies beyond these
    };
    // The keys next to bound, a page of them: after it going forwards, before it going
    // backwards, bound itself too when inclusive; a null bound starts at the first (forwards)
    // or at the last row.
    using Reader = std::function<Page(const QVariant &bound, bool forwards, bool inclusive)>;

    explicit KeyWindow(Reader reader);

    // Forgets every row read and every row placed: nothing is known of the table.
    void reset(bool integerKeys);

    // Cursor moves; false, with the cursor where it was, when there is no such row.
    bool first();
    bool last();
    bool next();
    bool prior();
    // Onto key's row after a reset, or the row after it when it is gone, or else the last.
    bool seekKey(const QVariant &key);

    // The cursor's key; null when there is no row.
    [[nodiscard]] QVariant current() const;

    // The cursor's row was stored with the new key newKey: it keeps its place.
    void rekeyed(const QVariant &oldKey, const QVariant &newKey);
    // A row was stored before the cursor's (after the last row when atEnd or when there is no
    // row); the cursor goes onto it.
    void inserted(const QVariant &key, bool atEnd);
    // The cursor's row is gone; the cursor goes to the row after it, or to the one before
    // when it was the last.
    void removed();

    // Whether the window holds every row, so that rows have numbers.
    [[nodiscard]] bool complete() const { return m_here.atStart && m_here.atEnd; }
    // Holds every row: base is the table's keys in key order, the rows placed here are put
    // back where they were inserted. The cursor stays on its row; false when base lacks it.
    bool fill(const KeyList &base);
    // The keys base must hold for fill to keep the cursor and the placed rows where they are.
    [[nodiscard]] QVariantList keysToKeep() const;
    // Whether key is one of the rows stored here, shown where it was inserted.
    [[nodiscard]] bool placed(const QVariant &key) const;

    // A complete window's rows by number.
    [[nodiscard]] int size() const { return m_here.keys.size(); }
    [[nodiscard]] QVariant at(int row) const { return m_here.keys.at(row); }
    [[nodiscard]] int number() const { return m_here.at; }
    void seek(int row) { m_here.at = row; }
    [[nodiscard]] int find(const QVariant &key) const { return m_here.keys.indexOf(key); }

    // A window longer than this drops what lies far behind the cursor.
    static constexpr int MaxKeys = 512;

private:
    [[nodiscard]] KeyList baseKeys(QVariant bound, bool forwards, bool inclusive, bool *end) const;
    void appendUnit(KeyList &to, const QVariant &base) const;
    void loadFirst();
    void loadLast();
    bool extendForward();
    int extendBackward();
    void trimFront();
    void trimBack();
    // Keeps the window aside when a jump to the other end replaces it; true when the window
    // kept from the jump before already reaches that end and has taken its place.
    bool jumpTo(bool start);
    KeyList &groupOf(const QVariant &anchor);
    void unplace(const QVariant &key);
    void placeBefore(int from, const KeyList &keys);

    Reader m_read;
    bool m_integers = true;
    // A stretch of the rows in walking order, with the cursor in it.
    struct Stretch {
        KeyList keys;
        int at = -1;
        // Whether it begins at the first row and ends after the last one.
        bool atStart = false;
        bool atEnd = false;
        // The lowest and the highest key read into it: the rows beyond are read from them.
        QVariant low;
        QVariant high;
    };
    Stretch m_here;
    // The stretch left by the last jump to the first or the last row, so that jumping back and
    // forth reads nothing; forgotten when rows change.
    Stretch m_spare;
    bool m_hasSpare = false;
    // Rows stored here, by the key of the row they come before (their anchor), in order; the
    // rows after the last row; and each placed row's anchor (null: after the last row).
    QHash<QString, KeyList> m_before;
    KeyList m_afterLast;
    QHash<QString, QVariant> m_anchorOf;
};

} // namespace store
