// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionButton.h"

namespace widgets {

OptionButton::OptionButton(QWidget *parent)
    : QRadioButton(parent)
{
}

OptionButton::~OptionButton() = default;

// The click still says which option was chosen (clicked); the mark is the owner's to set.
void OptionButton::nextCheckState() { }

} // namespace widgets
