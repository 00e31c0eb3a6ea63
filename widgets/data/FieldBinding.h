// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A control's life on one field of a dataset: it shows the current row's value whenever the
// cursor moves, the state changes or the field is written elsewhere; a change of the control
// starts an edit through the link's auto-edit, or is refused and the stored value shows again;
// what the control holds is written into the row when the focus leaves it and when the dataset
// stores the row, which clears the control's own Modified.
#pragma once

#include "LinkFollower.h"
#include "store/dataset/DataLink.h"
#include "store/dataset/DataSet.h"

#include <QObject>
#include <QString>

#include <functional>

class QFocusEvent;
class QWidget;

namespace widgets {

class FieldBinding final : public QObject {
    Q_OBJECT

public:
    // show puts the current row's value into the control, or empties it when it is given nullptr
    // (no link, a closed dataset, a field the dataset does not have); write puts what the
    // control holds into the row being edited.
    using Show = std::function<void(const store::DataSet *)>;
    using Write = std::function<void(store::DataSet &)>;

    // The binding lives as long as control, its parent.
    FieldBinding(QWidget *control, Show show, Write write);

    void setDataLink(store::DataLink *link, const QString &field);
    // Null as soon as the link starts going away, before it says so.
    [[nodiscard]] store::DataLink *link() const { return m_follower->link(); }
    [[nodiscard]] const QString &field() const { return m_field; }

    // Whether the control may take a change now: the field is no counter, the dataset can be
    // changed, and its row is being edited or the link starts an edit by itself.
    [[nodiscard]] bool writable(const store::DataSet &ds) const;

    // Shows the current row, unless the control holds a change of the row being edited.
    void showData();
    // The user is about to change the control: true when the row may now be written (an
    // auto-edit link puts a browsing dataset into edit state). On false the caller shows the
    // stored value again; a refusal of the dataset's own has been shown by the error handler.
    [[nodiscard]] bool startEditing();
    // The control now holds a change that is not yet written into the row.
    void changed() { m_modified = true; }
    // Forgets the control's change; the stored value shows again.
    void discardChange();
    // Writes the control's change into the row, when it holds one and the row is being edited,
    // and shows the value as the field now holds it ("s" becomes "Sí"). A refused value is
    // thrown, and the change stays unwritten.
    void writeData();
    // The focus has left the control for another one: its change is written, and a refused one
    // keeps the focus in the control until it can be written or is undone. A drop-down or
    // another window taking the focus writes nothing.
    void focusLeft(const QFocusEvent *event);

    // Whether the binding itself is changing the control, so that the control's change signals
    // are no user's.
    [[nodiscard]] bool showing() const { return m_showing; }
    // Runs change as the binding's own change of the control.
    void quietly(const std::function<void()> &change);

private:
    QWidget *m_control;
    Show m_show;
    Write m_write;
    LinkFollower *m_follower;
    QString m_field;
    bool m_modified = false;
    bool m_showing = false;
};

} // namespace widgets
