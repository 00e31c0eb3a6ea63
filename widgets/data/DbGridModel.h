// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The item model behind a DbGrid: one row per record of the dataset, asked for only as far as a
// view shows it, and a column per grid column (plus the narrow indicator column when shown).
#pragma once

#include "DbGrid.h"
#include "store/dataset/DataLink.h"

#include <QAbstractTableModel>

namespace store {
class DataSet;
} // namespace store

namespace widgets {

class LinkFollower;

class DbGridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DbGridModel(QObject *parent = nullptr);
    ~DbGridModel() override;

    void setDataLink(store::DataLink *link);
    [[nodiscard]] store::DataLink *dataLink() const;
    [[nodiscard]] store::DataSet *dataSet() const;

    void setColumns(const QList<DbGridColumn> &columns);
    [[nodiscard]] const QList<DbGridColumn> &columns() const { return m_columns; }
    void setIndicator(bool indicator);
    [[nodiscard]] bool indicator() const { return m_indicator; }
    void setReadOnly(bool readOnly);
    [[nodiscard]] bool readOnly() const { return m_readOnly; }

    // The grid column shown in model column `column`; nullptr for the indicator column.
    [[nodiscard]] const DbGridColumn *columnAt(int column) const;
    // The model column of the first field column (after the indicator).
    [[nodiscard]] int firstFieldColumn() const { return m_indicator ? 1 : 0; }
    // Whether the cell may be changed by the user: an editable grid, a stored field, a column
    // not marked read-only, on the dataset's current row.
    [[nodiscard]] bool cellEditable(const QModelIndex &index) const;
    // Writes text into the cell's field on the current row, starting an edit through the link;
    // false when the link refuses. Errors of the dataset are thrown.
    bool writeCell(const QModelIndex &index, const QString &text);

    // The marker the indicator column shows for the current row.
    [[nodiscard]] QString indicatorText() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(
        const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void connectDataSet();
    void rowsChanged(int first, int last);
    void cursorMoved();

    LinkFollower *m_follower;
    QList<DbGridColumn> m_columns;
    bool m_indicator = false;
    bool m_readOnly = false;
    bool m_resetting = false;
    int m_markedRow = -1;
};

} // namespace widgets
