// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A text box bound to a field, on one line (DbEdit, over QLineEdit) or on several (DbMemo, over
// QPlainTextEdit): it shows the current row's value, and writes what is typed into the row when
// the focus leaves it or the dataset stores the row. Both follow the same rules; only their
// widget differs.
#pragma once

#include "FieldBinding.h"

#include <QString>

class QContextMenuEvent;
class QDropEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QWidget;

namespace widgets {

template <typename Box> class DbTextBox : public Box {
public:
    explicit DbTextBox(QWidget *parent = nullptr);
    ~DbTextBox() override;

    // On one line, a text field's width becomes the box's maximum length.
    void setDataLink(store::DataLink *link, const QString &field);
    // Writes a pending text into the row now (as leaving the box does).
    void writeData() { m_binding->writeData(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    [[nodiscard]] QString shownText() const;
    void showField(const store::DataSet *ds);
    // True when a change may go in now; otherwise the stored value shows again.
    bool mayChange();
    // The text changed, not by the binding: the change is noted, unless it came in by a way the
    // key check does not see while the row may not be written, and goes back.
    void textChangedByUser();

    FieldBinding *m_binding;
};

} // namespace widgets
