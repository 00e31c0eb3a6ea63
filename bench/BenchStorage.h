// What storage a benchmark's data folder is on: a folder in memory (tmpfs) hides the cost of a
// commit, so every benchmark that writes says which it ran on.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/vfs.h>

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

inline QString storageOf(const QString &folder)
{
    struct statfs info { };
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("unknown");
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:
        return QStringLiteral("ext2/3/4 (disk)");
    case 0x58465342UL:
        return QStringLiteral("xfs (disk)");
    case 0x9123683EUL:
        return QStringLiteral("btrfs (disk)");
    case 0x794C7630UL:
        return QStringLiteral("overlayfs (over its lower file system)");
    case 0x01021994UL:
        return QStringLiteral("tmpfs (memory, not a disk!)");
    default:
        return QStringLiteral("type 0x%1").arg(static_cast<unsigned long>(info.f_type), 0, 16);
    }
}

} // namespace bench
