// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A question's picture with any content (a raster picture, an SVG, anything): it is stored or
// refused with a reason, and what is stored draws or draws nothing; never a crash, and never a
// picture stored over 16 megapixels or longer than 1920 px.
#include "widgets/ImagenPregunta.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "sabelot-fuzz";
    static char *argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString porQue;
    const std::optional<store::Imagen> imagen = imagen::preparar(bytes, &porQue);
    if (!imagen) {
        if (porQue.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (imagen->ancho <= 0 || imagen->alto <= 0)
        __builtin_trap();
    if (imagen->tipo != QLatin1String("image/svg+xml")
        && (std::max(imagen->ancho, imagen->alto) > imagen::LadoMaximo
            || qint64(imagen->ancho) * imagen->alto > imagen::MaxPixeles))
        __builtin_trap();
    (void)imagen::dibujar(*imagen, QSize(64, 48));
    return 0;
}
