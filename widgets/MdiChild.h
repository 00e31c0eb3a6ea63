// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What the main frame needs of a child window: the menu it merges into the frame's menu bar
// while it is active, and the place of that menu (its group).
#pragma once

class QMenu;

namespace widgets {

class MdiChild {
public:
    virtual ~MdiChild() = default;
    [[nodiscard]] virtual QMenu *mergedMenu() const = 0;
    [[nodiscard]] virtual int menuGroup() const = 0;
};

} // namespace widgets
