// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The window in which one game is played: it shows whose turn it is, the question and the three
// options, forwards the player's mark to its TPartida and draws what the game returns.
#pragma once

#include "game/Reloj.h"
#include "game/TPartida.h"
#include "store/operations/Imagenes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace store {
class ConexionBD;
}

namespace widgets {
class ScaledDesign;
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
    // Before the window shows: whether the game shuffles its questions and options, and from
    // which seed (a new one for every game when none is given).
    void barajar(bool activo, std::optional<quint64> semilla = {});
    // Before the window shows: seconds per answer (0, no limit), read from ahora (the computer's
    // steady clock when none is given).
    void tiempo(int segundos, Reloj::Fuente ahora = {});
    // The time for the answer on the table; nullptr without a limit.
    [[nodiscard]] const Reloj *reloj() const;
    // Before the window shows: the game asks only some of the group's questions, as
    // TPartida::soloPreguntas and TPartida::soloFalladas choose them.
    void soloPreguntas(const QList<qint64> &claves);
    void soloFalladas(const store::Periodo &periodo);
    // The game, once the window has been shown; nullptr before.
    [[nodiscard]] const TPartida *partida() const { return m_partida.get(); }
    // How much larger than designed every font, panel and box is drawn (1 at the designed size).
    [[nodiscard]] double escala() const;
    // The room's window of this game while it is open (F8); nullptr otherwise.
    [[nodiscard]] TFormJugar *publico() const { return m_publico; }
    // The question's picture, beside the question and the options while it has one: read once
    // per question, decoded and scaled once per question and size (the counts are for tests and
    // benchmarks).
    [[nodiscard]] QLabel *lienzoImagen() const { return m_lienzo; }
    [[nodiscard]] int imagenesLeidas() const { return m_leidas; }
    [[nodiscard]] int imagenesDibujadas() const { return m_dibujadas; }
    // A room's window draws the game of the window that opened it and takes no input.
    [[nodiscard]] bool esPublico() const { return m_esPublico; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The room's window of anfitrion's game.
    explicit TFormJugar(TFormJugar &anfitrion);
    void preparar();
    [[nodiscard]] const TPartida *juego() const;
    void ActPublicoExecute();
    void ActVerRespuestaExecute();
    // The host's own window names the right answer in its title when asked to, and only while
    // the room looks at a window of its own.
    void mostrarRespuesta();
    // The clock: a whole time for every new turn, held while something covers the game.
    void nuevoTurno(const VistaPartida &antes);
    void retenerReloj();
    void CronometroTimer();
    void mostrarTiempo();
    void ActPausaExecute();
    void sumarTiempo(int segundos);
    void applyLook();
    void rotulosOpacos();
    void connectSignals();
    void FormShow();
    // Creates the game and starts it; a start that fails leaves no game and offers to try again.
    void empezar();
    void ActReintentarExecute();
    void OCClick(Opcion opcion);
    void marcar(Opcion opcion);
    void FormClose();
    void ActPasarExecute();
    void ActDeshacerExecute();
    void ActClasificacionExecute();
    void ActPantallaCompletaExecute();
    void draw();
    void disponer();
    void repartir();
    void colocarVeredicto();
    // Reads the picture of the question clave when it is another question; true when what is
    // shown changes.
    bool ponerImagen(std::optional<qint64> clave);
    // The room the picture takes at the right of the boxes, spanning from top to bottom; empty
    // when there is no picture.
    [[nodiscard]] QRect lugarImagen(int left, int right, int top, int bottom) const;
    void dibujarImagen(const QRect &lugar);
    void ensanchar();
    void actualizarOrdenes();
    void mostrarClasificacion();
    void ocultarClasificacion();
    void menuDeCaja(QPlainTextEdit *caja, const QPoint &where);

    std::unique_ptr<Ui::TFormJugar> m_ui;
    bool m_esPublico = false;
    QPointer<TFormJugar> m_anfitrion;
    QPointer<TFormJugar> m_publico;
    store::ConexionBD &m_connection;
    QString m_grupo;
    std::unique_ptr<TPartida> m_partida;
    std::unique_ptr<Reloj> m_reloj;
    // Runs only while a clock is set.
    QTimer *m_cronometro = nullptr;
    // A modal box covers the window.
    bool m_bloqueada = false;
    QButtonGroup *m_opciones = nullptr;
    bool m_shown = false;
    // The last try to start the game failed: the window offers another.
    bool m_inicioFallido = false;
    bool m_drawing = false;
    bool m_barajar = false;
    std::optional<quint64> m_semilla;
    std::optional<QList<qint64>> m_claves;
    std::optional<store::Periodo> m_falladas;
    // The width the window would have at the designed scale: the designed one, or more when a
    // name or a message needed the room.
    double m_anchoNatural = 538;
    std::unique_ptr<widgets::ScaledDesign> m_diseno;
    // The verdict's place before a long one takes more room.
    QRect m_lugarVeredicto;
    // The verdict's colour as last worked out, and what it was worked out for.
    QColor m_tintaVeredicto;
    QColor m_fondoVeredicto;
    // The group was done at the last drawing.
    bool m_terminada = false;
    // While the standings are up, the key or click that takes them away does nothing else.
    QPointer<QWidget> m_focoAntes;
    int m_teclaTragada = 0;
    bool m_soltarTragado = false;
    QLabel *m_lienzo = nullptr;
    std::optional<bool> m_conImagenes;
    std::optional<qint64> m_claveImagen;
    bool m_imagenLeida = false;
    std::optional<store::Imagen> m_imagen;
    QSize m_tamanoDibujado;
    int m_leidas = 0;
    int m_dibujadas = 0;
};
