// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the frame that holds the catalogue windows, offers the five commands, and
// owns the database connection with the three tables every other window uses.
#pragma once

#include "UnidadPuntuaciones.h"
#include "game/UnidadJugadores.h"
#include "store/operations/Database.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace Ui {
class TFormPrincipal;
}

class TFormPrincipal final : public QMainWindow {
    Q_OBJECT

public:
    // Builds a child window of the frame (a widget that implements widgets::MdiChild).
    using ChildFactory = std::function<QWidget *()>;

    explicit TFormPrincipal(store::ConnectionSettings settings, QWidget *parent = nullptr);
    ~TFormPrincipal() override;

    // Opens the store: the connection, then the players, then the questions (and topics).
    // A failure is shown and the rest is skipped; the program goes on with those tables closed.
    void FormCreate();
    // The new-game wizard and the scores window, created hidden, in that order.
    void createDialogs();
    // The same, once the main window has first been painted (or when a command needs them).
    void createDialogsWhenShown();

    void ActNuevoJuegoExecute();
    void ActPuntuacionesExecute();
    void ActTemasExecute();
    void ActPreguntasExecute();
    void ActCerrarExecute();
    // The results window, made for each showing; its games start like the wizard's.
    void ActResultadosExecute();
    [[nodiscard]] QAction *actResultados() const { return m_actResultados; }

    // Shows the single child window called nombre (compared without regard to case), making it
    // with clase when there is none.
    void AbrirHija(const ChildFactory &clase, const QString &nombre);

    // The child window made for nombre ("formtemas", "formpreguntas"); replacing one is for
    // tests that need a window the catalogue does not have.
    void setChildFactory(const QString &nombre, const ChildFactory &factory);

    // Offers CSV files for import: checked, summed up, and stored once the user confirms.
    void importar(const QStringList &rutas, char separador = 0);

    [[nodiscard]] store::Database &datos() { return m_datos; }
    // The frame's popup menu, which the child windows show on a right-click too.
    [[nodiscard]] QMenu *popupMenu() const { return m_popupMenu; }
    [[nodiscard]] QMdiArea *clientArea() const;
    [[nodiscard]] QToolBar *toolBar() const;
    [[nodiscard]] QMenu *menuSabelot() const;
    [[nodiscard]] TFormJugadores *formJugadores() const { return m_formJugadores; }
    [[nodiscard]] TFormPuntuaciones *formPuntuaciones() const { return m_formPuntuaciones; }

Q_SIGNALS:
    // The window has closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void connectSignals();
    void registerChildren();
    void ClientAreaContextMenu(const QPoint &position);
    void subWindowActivated(QMdiSubWindow *window);
    void mergeMenus();
    // Shows the wizard or the scores window modally, making them first when they are not there
    // yet (before the main window has been painted).
    void execDialog(const std::function<QDialog *()> &dialog, const QString &nombre);
    // Offers every table with a changed row to be stored; false when storing failed.
    [[nodiscard]] bool savePendingRows();
    // The child window activated last, or nullptr when there is none.
    [[nodiscard]] QWidget *lastChild() const;
    [[nodiscard]] bool insideChild(const QWidget *widget) const;
    // The shortcut key of the last child answers when the focus is elsewhere in the program.
    bool routeChildShortcut(QObject *watched, QEvent *event);

    std::unique_ptr<Ui::TFormPrincipal> m_ui;
    store::Database m_datos;
    QMenu *m_popupMenu = nullptr;
    QAction *m_actImportar = nullptr;
    QAction *m_actExportar = nullptr;
    QAction *m_actResultados = nullptr;
    QHash<QString, ChildFactory> m_children;
    QPointer<TFormJugadores> m_formJugadores;
    QPointer<TFormPuntuaciones> m_formPuntuaciones;
    QPointer<QWidget> m_lastChild;
    QPointer<QMenu> m_mergedMenu;
    bool m_closing = false;
    bool m_dialogsWhenShown = false;
};
