// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The scores window: every player with the accumulated score, read-only, on the players
// table's shared cursor.
#pragma once

#include <QDialog>
#include <QPoint>

#include <memory>

class QSvgRenderer;
class QTimer;

namespace store {
class Database;
}

namespace widgets {
class DbGrid;
}

namespace Ui {
class TFormPuntuaciones;
}

class TFormPuntuaciones final : public QDialog {
    Q_OBJECT

public:
    explicit TFormPuntuaciones(store::Database &datos, QWidget *parent = nullptr);
    ~TFormPuntuaciones() override;

    [[nodiscard]] widgets::DbGrid *grid() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Escape does nothing here: the window is left by its buttons or its title bar.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Each showing reads the players table again, so that the scores a game stored show.
    void FormShow();
    void placeFirstTime();
    // Once a window manager has put its frame round the window, the outer size is made right and
    // the window is centred again, unless the user has moved it meanwhile. On a slow machine the
    // frame is reported a while after the window shows, with no event of its own: the window
    // looks for it now and then (m_frameWatch) until it comes and the window is in its place.
    void fitFrame();

    std::unique_ptr<Ui::TFormPuntuaciones> m_ui;
    store::Database &m_datos;
    QSvgRenderer *m_fondo = nullptr;
    QTimer *m_frameWatch = nullptr;
    QPoint m_placedAt; // where the window's outer top-left corner was last put
    int m_looks = 0;
    bool m_placed = false;
    bool m_settling = false; // placed on its first showing, and not yet seen framed there
};
