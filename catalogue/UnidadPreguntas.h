// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The questions window: a child of the main frame showing one question at a time, where
// questions are added and changed (never deleted).
#pragma once

#include "widgets/MdiChild.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;

namespace store {
class Database;
class DataSet;
} // namespace store

namespace Ui {
class TFormPreguntas;
}

namespace catalogue {
class BarraBuscar;
}

class TFormPreguntas final : public QWidget, public widgets::MdiChild {
    Q_OBJECT

public:
    TFormPreguntas(store::Database &datos, QMenu *popupMenu, QWidget *parent = nullptr);
    ~TFormPreguntas() override;

    [[nodiscard]] QMenu *mergedMenu() const override { return m_menu; }
    [[nodiscard]] int menuGroup() const override { return 2; }
    [[nodiscard]] QSize sizeHint() const override;

    void ActNuevoExecute();
    void ActModificarExecute();
    void ActCerrarExecute();
    void DBLookupComboBox1Exit();
    // Before a question is stored, wherever the post comes from: when the valid answer equals
    // none of the three options, asks whether to store it anyway; No gives the post up, and
    // whatever asked for it (store::Abort).
    static void TPreguntasBeforePost(const store::DataSet &preguntas);

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSignals();

    std::unique_ptr<Ui::TFormPreguntas> m_ui;
    store::Database &m_datos;
    QPointer<QMenu> m_popupMenu;
    QMenu *m_menu = nullptr;
    catalogue::BarraBuscar *m_buscar = nullptr; // Ctrl+F
};
