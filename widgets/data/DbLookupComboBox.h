// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down list bound to a lookup field (a question's topic): it lists the result field of
// every row of the looked-up dataset in its order and moves that dataset's cursor; choosing an
// entry writes that row's key into the key field at once. Typed letters choose the first entry
// that begins with them, without regard to case; the typed text starts afresh after 2 seconds
// without a key and holds at most 31 characters. With the list open the same typed text moves
// the highlight, and Return or a click chooses.
#pragma once

#include <QComboBox>

#include <functional>
#include <optional>

namespace store {
class DataLink;
class DataSet;
} // namespace store

namespace widgets {

class LinkFollower;

class FieldBinding;

class DbLookupComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit DbLookupComboBox(QWidget *parent = nullptr);
    ~DbLookupComboBox() override;

    // field is the lookup field ("LTema") of the link's dataset.
    void setDataLink(store::DataLink *link, const QString &field);
    void showPopup() override;

    // The text typed so far, for tests.
    [[nodiscard]] const QString &typedText() const { return m_typed; }
    static constexpr int TypeResetMs = 2000;
    static constexpr int TypeMaxLength = 31;
    // Milliseconds of a steady clock; tests put their own in to step over the 2 seconds.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The typed-letter rule: the entry the typed text now begins, -1 when the key was typing but
    // no entry begins so (the letter is dropped), nothing when the key is no typing at all.
    std::optional<int> typedEntry(const QKeyEvent *event);
    void fillItems();
    void choose(int lookupRow);
    // The entry of the current row's topic; -1 when it has none or the lists are closed.
    [[nodiscard]] int topicRow() const;

    FieldBinding *m_binding;
    // The link's end and the looked-up dataset's changes.
    LinkFollower *m_follower;
    QString m_typed;
    Clock m_clock;
    qint64 m_lastKeyAt = 0;
    store::DataSet *m_lookup = nullptr;
};

} // namespace widgets
