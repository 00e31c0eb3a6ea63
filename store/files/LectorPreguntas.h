// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of the formats teachers keep question banks in (Aiken, GIFT, Moodle XML): each
// file is read whole as text and each question it holds is handed over as a row of the
// question's seven columns; what the catalogue has no place for is listed as left out.
#pragma once

#include "Lector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QIODevice;

namespace store::catalogo {

class LectorPreguntas : public Lector {
public:
    LectorPreguntas(QIODevice &device, const OpcionesLectura &opciones);
    bool leer(const std::function<void(const Fila &)> &porFila,
        const std::function<bool(qint64)> &pedazo) final;
    [[nodiscard]] QStringList avisos() const override { return m_avisos; }
    [[nodiscard]] bool temaPorNombre() const override { return true; }
    [[nodiscard]] bool imagenEnLinea() const override { return true; }

protected:
    // The file's bytes, as read (for a format that decodes them itself, as XML does).
    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    // The file as text, its line breaks all \n, its byte-order mark taken off.
    [[nodiscard]] QString texto();
    // Reads the file and hands each question to pregunta.
    virtual void analizar() = 0;

    // One question: its options in the file's order, correcta the place of the right one among
    // them (-1: none is marked right, or more than one is). categoria: the path of the file's
    // category for it, of which the last part that is no group names the topic, and a part
    // such as "Grupo 3" the group.
    // imagen: the bytes of the question's one picture, when the file carries it.
    void pregunta(int linea, const QString &enunciado, const QStringList &opciones, int correcta,
        const QString &categoria, const QByteArray &imagen = {});
    void problema(int linea, const QString &motivo) const;
    void omitida(int linea, const QString &motivo) const;
    void nota(int linea, const QString &motivo) const;

    OpcionesLectura m_opciones;
    QStringList m_avisos;

private:
    QIODevice &m_device;
    QByteArray m_bytes;
    const std::function<void(const Fila &)> *m_porFila = nullptr;
    QByteArray m_fila;
    std::vector<std::pair<qsizetype, qsizetype>> m_campos;
    // The last category met, and the topic and group it names.
    bool m_primeraCategoria = true;
    QString m_categoria;
    QString m_tema;
    QString m_grupo;
};

// The readers, by format.
[[nodiscard]] std::unique_ptr<Lector> lectorAiken(QIODevice &device, const OpcionesLectura &);
[[nodiscard]] std::unique_ptr<Lector> lectorGift(QIODevice &device, const OpcionesLectura &);
[[nodiscard]] std::unique_ptr<Lector> lectorMoodle(QIODevice &device, const OpcionesLectura &);

// Whether the start of a text looks like each format.
[[nodiscard]] bool pareceAiken(const QString &inicio);
[[nodiscard]] bool pareceGift(const QString &inicio);

} // namespace store::catalogo
