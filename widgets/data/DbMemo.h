// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A text box of several lines bound to a field.
#pragma once

#include "DbTextBox.h"

#include <QPlainTextEdit>

namespace widgets {

extern template class DbTextBox<QPlainTextEdit>;

class DbMemo final : public DbTextBox<QPlainTextEdit> {
    Q_OBJECT

public:
    using DbTextBox::DbTextBox;
};

} // namespace widgets
