// A multi-line text box bound to a field, with the same rules as DbEdit.
#pragma once

#include "FieldBinding.h"

#include <QPlainTextEdit>

namespace widgets {

class DbMemo final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit DbMemo(QWidget *parent = nullptr);
    ~DbMemo() override;

    void setDataLink(store::DataLink *link, const QString &field);
    [[nodiscard]] const QString &fieldName() const { return m_binding.field; }
    void writeData();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showData();

    FieldBinding m_binding;
};

} // namespace widgets
