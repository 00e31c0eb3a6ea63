// A one-line text box bound to a field.
#pragma once

#include "DbTextBox.h"

#include <QLineEdit>

namespace widgets {

extern template class DbTextBox<QLineEdit>;

class DbEdit final : public DbTextBox<QLineEdit> {
    Q_OBJECT

public:
    using DbTextBox::DbTextBox;
};

} // namespace widgets
