// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The topics window: a child of the main frame listing the topics, from which a topic is added
// or changed through the topic dialog.
#pragma once

#include "widgets/MdiChild.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;

namespace store {
class Database;
}

namespace Ui {
class TFormTemas;
}

class TFormTemas final : public QWidget, public widgets::MdiChild {
    Q_OBJECT

public:
    TFormTemas(store::Database &datos, QMenu *popupMenu, QWidget *parent = nullptr);
    ~TFormTemas() override;

    [[nodiscard]] QMenu *mergedMenu() const override { return m_menu; }
    [[nodiscard]] int menuGroup() const override { return 1; }
    [[nodiscard]] QSize sizeHint() const override;

    void ActNuevoExecute();
    void ActModificarExecute();
    void ActCerrarExecute();
    void DBGrid1DblClick();
    void DBGrid1KeyPress(QChar key);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void connectSignals();
    void editarTema();

    std::unique_ptr<Ui::TFormTemas> m_ui;
    store::Database &m_datos;
    QPointer<QMenu> m_popupMenu;
    QMenu *m_menu = nullptr;
};
