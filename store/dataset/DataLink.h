// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The link between a dataset and the controls bound to it; it decides whether typing into a
// control while the dataset is browsing starts an edit (auto-edit) or is refused.
#pragma once

#include <QObject>

namespace store {

class DataSet;

class DataLink final : public QObject {
    Q_OBJECT

public:
    DataLink(DataSet &dataSet, bool autoEdit, QObject *parent = nullptr);

    [[nodiscard]] DataSet &dataSet() const { return m_dataSet; }
    [[nodiscard]] bool autoEdit() const { return m_autoEdit; }

    // A control is about to change a value: an auto-edit link puts a browsing dataset into
    // edit state. True when the dataset is now in edit or insert state and may be written.
    bool edit();

private:
    DataSet &m_dataSet;
    bool m_autoEdit;
};

} // namespace store
