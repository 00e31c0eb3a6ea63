// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The record navigator: a row of buttons that move through a dataset and change its state,
// enabled and disabled as the dataset allows.
#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

namespace store {
class DataLink;
}

namespace widgets {

class LinkFollower;

enum class NavButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class DbNavigator final : public QWidget {
    Q_OBJECT

public:
    explicit DbNavigator(QWidget *parent = nullptr);
    ~DbNavigator() override;

    void setDataLink(store::DataLink *link);
    // The buttons shown, always in the fixed order first ... refresh.
    void setVisibleButtons(const QList<NavButton> &buttons);
    void setFlat(bool flat);
    // The button (objectName "First", "Prior", ... "Refresh"), shown or not.
    [[nodiscard]] QToolButton *button(NavButton which) const;
    // The tool tip each button shows: "Primero", "Anterior", "Siguiente", "Último", "Añadir nuevo",
    // "Eliminar actual", "Editar para modificar datos", "Validar datos introducidos",
    // "Cancelar introducción de datos", "Actualizar base de datos".
    [[nodiscard]] static QString hint(NavButton which);

    // What a click on the button does (delete asks "Delete record?" first).
    void click(NavButton which);
    // Enables each button as the dataset's state, cursor and flags allow.
    void updateButtons();

private:
    [[nodiscard]] store::DataLink *link() const;

    LinkFollower *m_follower;
    QList<QToolButton *> m_buttons;
};

} // namespace widgets
