// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// An option button that a click does not mark by itself: the window that owns it marks it from
// what the click led to, so that a click whose answer clears the mark again at once leaves the
// button as it was and nothing has to be painted twice.
#pragma once

#include <QRadioButton>

namespace widgets {

class OptionButton final : public QRadioButton {
    Q_OBJECT

public:
    explicit OptionButton(QWidget *parent = nullptr);
    ~OptionButton() override;

protected:
    void nextCheckState() override;
};

} // namespace widgets
