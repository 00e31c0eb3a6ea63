// A drop-down list bound to a lookup field (a question's topic): it lists the result field of
// every row of the looked-up dataset in its order and moves that dataset's cursor; choosing an
// entry writes that row's key into the key field at once. Typed letters choose the first entry
// that begins with them, without regard to case; the typed text starts afresh after 2 seconds
// without a key and holds at most 31 characters.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>

namespace store {
class DataLink;
}

namespace widgets {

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

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillItems();
    void showData();
    void choose(int lookupRow);

    store::DataLink *m_link = nullptr;
    QString m_field;
    QString m_typed;
    QElapsedTimer m_lastKey;
    bool m_showing = false;
};

} // namespace widgets
