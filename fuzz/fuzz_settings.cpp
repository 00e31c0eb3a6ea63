// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file with any content: the connection settings are read or refused with a
// SettingsError; never a crash.
#include "FuzzSupport.h"
#include "store/connection/ConexionBD.h"
#include "store/connection/StoreError.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sabelotFuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sabelot.ini"));
    {
        // The inner block closes the file, and so flushes it, before QSettings reads the path;
        // otherwise part of the input could still be in the buffer.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    QSettings settings(path, QSettings::IniFormat);
    try {
        const store::ConnectionSettings loaded = store::ConnectionSettings::load(settings);
        // Settings that load must also describe themselves in some text, and a refusal must carry
        // a message. An exception of another type is not caught here, so it ends the run as a
        // crash.
        if (loaded.describe().isEmpty())
            __builtin_trap();
    } catch (const store::SettingsError &error) {
        if (error.message().isEmpty())
            __builtin_trap();
    }
    return 0;
}
