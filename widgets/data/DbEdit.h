// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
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
