// The scores window: every player with the accumulated score, read-only, on the players
// table's shared cursor.
#pragma once

#include <QDialog>

#include <memory>

class QSvgRenderer;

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
    // Once a window manager has put its frame round the window, the outer size is made right.
    void fitFrame();

    std::unique_ptr<Ui::TFormPuntuaciones> m_ui;
    store::Database &m_datos;
    QSvgRenderer *m_fondo = nullptr;
    bool m_placed = false;
    bool m_framed = false;
};
