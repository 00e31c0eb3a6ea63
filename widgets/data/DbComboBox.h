// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down list without typing, bound to a text field: the item whose text matches the
// stored value (without regard to case) is shown, blank when none does; a choice is written as
// the item's exact text when the focus leaves the list or the row is stored.
#pragma once

#include <QComboBox>

namespace store {
class DataLink;
class DataSet;
} // namespace store

namespace widgets {

class FieldBinding;

class DbComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit DbComboBox(QWidget *parent = nullptr);
    ~DbComboBox() override;

    void setDataLink(store::DataLink *link, const QString &field);
    void setItems(const QStringList &items);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField(const store::DataSet *ds);
    void chosen();

    FieldBinding *m_binding;
};

} // namespace widgets
