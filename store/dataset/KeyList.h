// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// Row keys in order, held compactly: integers (SQLite's rowid, a serial key) or texts (a text
// key, PostgreSQL's ctid). A key travels as a QVariant holding a qlonglong or a QString.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace store {

// Only the container chosen at construction holds keys; the other stays empty, which is why the
// methods branch on m_integers. Positions are not checked here: a caller must pass one in range,
// and first() and last() need a list that is not empty.
class KeyList {
public:
    explicit KeyList(bool integers = true)
        : m_integers(integers)
    {
    }

    [[nodiscard]] bool integers() const { return m_integers; }
    [[nodiscard]] int size() const
    {
        return m_integers ? static_cast<int>(m_ints.size()) : static_cast<int>(m_texts.size());
    }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] QVariant at(int i) const
    {
        if (m_integers)
            return static_cast<qlonglong>(m_ints[static_cast<size_t>(i)]);
        return m_texts.at(i);
    }
    [[nodiscard]] QVariant first() const { return at(0); }
    [[nodiscard]] QVariant last() const { return at(size() - 1); }
    // Scans from the front and gives -1 when the key is absent, so its cost grows with the list.
    // In an integer list the key is converted first: a text that is not a number is looked for as
    // 0.
    [[nodiscard]] int indexOf(const QVariant &key) const
    {
        if (!m_integers)
            return static_cast<int>(m_texts.indexOf(key.toString()));
        const qint64 wanted = key.toLongLong();
        for (size_t i = 0; i < m_ints.size(); ++i) {
            if (m_ints[i] == wanted)
                return static_cast<int>(i);
        }
        return -1;
    }

    void append(const QVariant &key) { insert(size(), key); }
    void append(const KeyList &keys) { insert(size(), keys); }
    void insert(int i, const QVariant &key)
    {
        if (m_integers)
            m_ints.insert(m_ints.begin() + i, key.toLongLong());
        else
            m_texts.insert(i, key.toString());
    }
    // Both lists must have the same form, since the keys are taken from the other list's container
    // of this list's form.
    void insert(int i, const KeyList &keys)
    {
        if (m_integers) {
            m_ints.insert(m_ints.begin() + i, keys.m_ints.begin(), keys.m_ints.end());
            return;
        }
        // Each key goes one place further on, which keeps their order: two keys inserted at 3 end
        // up at 3 and 4.
        for (int k = 0; k < keys.size(); ++k)
            m_texts.insert(i + k, keys.m_texts.at(k));
    }
    void replace(int i, const QVariant &key)
    {
        if (m_integers)
            m_ints[static_cast<size_t>(i)] = key.toLongLong();
        else
            m_texts[i] = key.toString();
    }
    void removeAt(int i) { remove(i, 1); }
    void remove(int i, int n)
    {
        if (m_integers)
            m_ints.erase(m_ints.begin() + i, m_ints.begin() + i + n);
        else
            m_texts.remove(i, n);
    }
    void reserve(int n)
    {
        if (m_integers)
            m_ints.reserve(static_cast<size_t>(n));
        else
            m_texts.reserve(n);
    }
    // The integers themselves, in order (integer lists only).
    [[nodiscard]] std::vector<qint64> &integerKeys() { return m_ints; }
    [[nodiscard]] const std::vector<qint64> &integerKeys() const { return m_ints; }

private:
    bool m_integers;
    std::vector<qint64> m_ints;
    QStringList m_texts;
};

// Two keys name the same row.
[[nodiscard]] inline bool sameKey(const QVariant &a, const QVariant &b)
{
    // A null key equals only another null; without this test it would convert to 0 and match the
    // row whose key is 0.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // One text is enough to compare both as texts: 12 and "12" name the same row, while 12 and
    // "012" do not.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a.toLongLong() == b.toLongLong();
}

// A key as a hash key.
[[nodiscard]] inline QString keyText(const QVariant &key) { return key.toString(); }

} // namespace store
