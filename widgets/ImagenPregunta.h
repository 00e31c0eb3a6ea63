// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// What a question's picture may be, and how it is drawn. PNG, JPEG and WebP are measured before
// they are decoded (a picture of more than 16 megapixels is refused unread), then decoded whole
// once and, when longer than 1920 px on a side, scaled down to it before they are stored. An SVG
// is stored as it is given, at most 8 MiB, and only when everything it refers to is inside it
// (data: addresses, or its own elements by #name): Qt would draw an <image> with a file's path
// from the disk of whichever computer shows it.
#pragma once

#include "store/operations/Imagenes.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace imagen {

inline constexpr qint64 MaxPixeles = 16'000'000;
inline constexpr int LadoMaximo = 1920;
inline constexpr qsizetype MaxSvg = 8 * 1024 * 1024;

// The picture to store for the bytes of a file, or empty with the reason in *porQue ("No se
// puede usar esta imagen: ...").
[[nodiscard]] std::optional<store::Imagen> preparar(const QByteArray &bytes, QString *porQue);
// Empty when the SVG text refers to nothing outside itself; otherwise what it refers to.
[[nodiscard]] QString referenciaAjena(const QByteArray &svg);
// The picture drawn as large as fits in room, its proportions kept; a null image when it cannot
// be drawn (a stored picture that is not one any more). Decodes the bytes: call it once per
// picture and size.
[[nodiscard]] QImage dibujar(const store::Imagen &imagen, QSize room);
// The size the picture is drawn at in room.
[[nodiscard]] QSize tamanoEn(const store::Imagen &imagen, QSize room);

} // namespace imagen
