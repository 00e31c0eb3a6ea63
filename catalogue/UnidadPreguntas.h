// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The questions window: a child of the main frame showing one question at a time, where
// questions are added and changed (never deleted).
#pragma once

#include "store/operations/Imagenes.h"
#include "widgets/MdiChild.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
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

    // The question's picture: «Imagen…» asks for a file, «Quitar imagen» takes it away, and a
    // picture dropped or pasted onto the window takes its place. Each change puts the question
    // in edit, is stored when the question is (Post) and undone by Cancel. Bytes refused by
    // the picture's rules say why in a box and change nothing.
    void ActImagenExecute();
    void ActQuitarImagenExecute();
    void ponerImagen(const QByteArray &bytes);
    // What the window shows of the current question's picture (the pending one while edited).
    [[nodiscard]] std::optional<store::Imagen> imagenMostrada() const;
    [[nodiscard]] QLabel *areaImagen() const { return m_area; }

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void connectSignals();
    void prepararImagenes();
    // Reads the current question's picture when the question shown is another one (or the rows
    // were read again), then shows what the question has.
    void mostrarImagen();
    void pegar();

    std::unique_ptr<Ui::TFormPreguntas> m_ui;
    store::Database &m_datos;
    QPointer<QMenu> m_popupMenu;
    QMenu *m_menu = nullptr;
    catalogue::BarraBuscar *m_buscar = nullptr; // Ctrl+F
    QAction *m_actImagen = nullptr;
    QAction *m_actQuitarImagen = nullptr;
    QLabel *m_area = nullptr;
    bool m_conImagenes = false;
    // The stored picture of the question m_clave, read once while it is the one shown.
    std::optional<qint64> m_clave;
    bool m_leida = false;
    std::optional<store::Imagen> m_guardada;
    // A change not stored yet: a new picture, or none (taken away).
    bool m_cambiada = false;
    std::optional<store::Imagen> m_pendiente;
};
