// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' folders and what storage they are on: a folder in memory (tmpfs) hides the
// cost of a commit, so every benchmark that writes says which it ran on.
#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QString>

namespace bench {

// The folder on disk (not tmpfs) for the SQLite files of the score benchmarks:
// SABELOT_BENCH_DISK, or /var/tmp/sabelot-bench-score.
inline QString diskFolder()
{
    QString folder = qEnvironmentVariable("SABELOT_BENCH_DISK");
    if (folder.isEmpty())
        folder = QStringLiteral("/var/tmp/sabelot-bench-score");
    QDir().mkpath(folder);
    return folder;
}

// The folder given with --data=DIR (see dataFolder), once the options are read.
inline QString &dataOption()
{
    static QString folder;
    return folder;
}

// The folder of the question files: --data=DIR, else SABELOT_BENCH_DATA, else a folder in the
// user's cache, on disk like a user's own catalogue (a /tmp held in memory would flatter the
// figures).
inline QString dataFolder()
{
    QString folder = dataOption();
    if (folder.isEmpty())
        folder = qEnvironmentVariable("SABELOT_BENCH_DATA");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/sabelot-bench");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// "FOLDER (ext4 on /dev/vda, disk-backed)".
inline QString describeStorage(const QString &folder)
{
    const QStorageInfo storage(folder);
    const QByteArray type = storage.fileSystemType();
    const bool memory = type == "tmpfs" || type == "ramfs";
    return QStringLiteral("%1 (%2 on %3, %4)")
        .arg(folder, QString::fromLatin1(type), QString::fromLatin1(storage.device()),
            memory ? QStringLiteral("memory-backed") : QStringLiteral("disk-backed"));
}

} // namespace bench
