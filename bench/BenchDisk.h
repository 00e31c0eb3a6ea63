// Where the benchmarks keep their SQLite files: a folder on disk (not tmpfs), so that a stored
// score costs what it costs a player, synced to the disk.
//   SABELOT_BENCH_DISK  the folder (default /var/tmp/sabelot-bench-score)
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/vfs.h>

namespace bench {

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
    case 0x01021994UL:
        return QStringLiteral("tmpfs (memory, not a disk!)");
    default:
        return QStringLiteral("type 0x%1").arg(static_cast<unsigned long>(info.f_type), 0, 16);
    }
}

} // namespace bench
