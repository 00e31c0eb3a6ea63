// A one-line text box bound to a field: it shows the current row's value and writes what is
// typed into the row when the focus leaves it or the dataset stores the row.
#pragma once

#include "FieldBinding.h"

#include <QLineEdit>

namespace widgets {

class DbEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit DbEdit(QWidget *parent = nullptr);
    ~DbEdit() override;

    // The field's width becomes the box's maximum length.
    void setDataLink(store::DataLink *link, const QString &field);
    [[nodiscard]] const QString &fieldName() const { return m_binding.field; }
    // Writes a pending text into the row now (as leaving the box does).
    void writeData();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void showData();

    FieldBinding m_binding;
};

} // namespace widgets
