// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A grid over a dataset: one row per record, asked for only as far as it is on screen. The
// grid's current row is the dataset's cursor, both ways.
#pragma once

#include <QList>
#include <QStringList>
#include <QTableView>
#include <QTimer>

namespace store {
class DataLink;
}

namespace widgets {

class DbGridModel;
class LinkFollower;
class DbGridDelegate;

struct DbGridColumn {
    QString field;
    QString title; // the field name when empty
    int width = 64;
    // Entries of a drop-down list beside the cell's text (for booleans: "Sí", "No"); an entry
    // chosen from the list is written at once, typed text when the cell is left.
    QStringList pickList;
    bool readOnly = false;
};

class DbGrid final : public QTableView {
    Q_OBJECT

public:
    explicit DbGrid(QWidget *parent = nullptr);
    ~DbGrid() override;

    void setDataLink(store::DataLink *link);
    [[nodiscard]] store::DataLink *dataLink() const;
    void setColumns(const QList<DbGridColumn> &columns);
    [[nodiscard]] const QList<DbGridColumn> &columns() const;

    // Read-only grids accept no typing and delete nothing.
    void setGridReadOnly(bool readOnly);
    [[nodiscard]] bool gridReadOnly() const { return m_readOnly; }
    void setRowSelect(bool rowSelect);
    // A narrow first column marking the current row (and whether it is being edited/inserted).
    void setIndicator(bool indicator);
    // Tab moves between cells (true) or moves the focus out of the grid (false).
    void setTabMovesBetweenCells(bool tabs);

    // The model, for tests and for a second view on the same data.
    [[nodiscard]] DbGridModel *gridModel() const { return m_model; }
    // The cell editor open now, or nullptr.
    [[nodiscard]] QWidget *cellEditor() const;

    // Typing never searches the rows: a grid may hold a million of them.
    void keyboardSearch(const QString &search) override;

Q_SIGNALS:
    // A double-click anywhere on the grid, column titles included.
    void gridDoubleClicked();
    // A character typed while the grid has the focus (Enter is "\r").
    void gridKeyPressed(QChar character);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Backtab go cell by cell, from the end of a row on to the next one.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void followCursor();
    void stateChanged();
    void focusMoved(QWidget *old, QWidget *now);
    void cellTextEdited(QWidget *editor);
    // Writes what the editor of cell still holds unwritten; true when the field refused it (the
    // error box has been shown) and the editor keeps the text.
    bool keepsRefusedText(const QModelIndex &cell);
    [[nodiscard]] bool focusInAnotherWindow() const;
    // Writes what the cell editor holds into the row (as the dataset stores it).
    void writeEditor();
    void deleteRow();
    // Up, Down, PageUp, PageDown from a cell editor that does not move by itself.
    void rowKey(int key);
    [[nodiscard]] bool canChange() const;

    LinkFollower *m_follower;
    DbGridModel *m_model = nullptr;
    DbGridDelegate *m_delegate = nullptr;
    bool m_readOnly = false;
    bool m_tabs = true;
    bool m_following = false;
    bool m_moving = false;
    // A click on the current cell opens its editor unless a double-click follows.
    QTimer m_clickEdit;
};

} // namespace widgets
