// The window in which one game is played: it shows whose turn it is, the question and the three
// options, forwards the player's mark to its TPartida and draws what the game returns.
#pragma once

#include "game/TPartida.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QButtonGroup;

namespace store {
class ConexionBD;
}

namespace Ui {
class TFormJugar;
}

class TFormJugar final : public QWidget {
    Q_OBJECT

public:
    // A top-level window of its own, whatever the parent: several games may run side by side.
    TFormJugar(store::ConexionBD &connection, QString grupo, QWidget *parent = nullptr);
    ~TFormJugar() override;

    [[nodiscard]] const QString &grupo() const { return m_grupo; }
    // The game, once the window has been shown; nullptr before.
    [[nodiscard]] const TPartida *partida() const { return m_partida.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLook();
    void connectSignals();
    void FormShow();
    void OCClick(Opcion opcion);
    void FormClose();
    void draw();
    void centre();

    std::unique_ptr<Ui::TFormJugar> m_ui;
    store::ConexionBD &m_connection;
    QString m_grupo;
    std::unique_ptr<TPartida> m_partida;
    QButtonGroup *m_opciones = nullptr;
    bool m_shown = false;
    bool m_drawing = false;
    // Where each control sits in a window of the designed size, and how it follows a resize.
    struct Anchored {
        QWidget *widget;
        QRect designed;
        bool growsRight;
        bool growsDown;
        bool movesDown;
        bool movesRight;
    };
    QList<Anchored> m_anchored;
};
