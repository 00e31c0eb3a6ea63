// A real, small file system for one test: a tmpfs mounted on a fresh folder, which the test
// can fill to a few kilobytes of free room (so that writes fail with ENOSPC in earnest) or
// remount read-only. Mounting needs a mount namespace of its own: the test runs under
// "unshare -rm", and fails when it cannot mount.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

class SmallDisk final {
public:
    explicit SmallDisk(qint64 bytes = 2 * 1024 * 1024)
    {
        QByteArray folder = QDir::tempPath().toLocal8Bit() + "/sabelot-disk-XXXXXX";
        if (!::mkdtemp(folder.data()))
            qFatal("cannot make a folder for the small disk");
        m_path = QString::fromLocal8Bit(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("sabelot-test", folder.constData(), "tmpfs", 0, options.constData()) != 0)
            qFatal("cannot mount a tmpfs on %s (%s): run this test inside unshare -rm",
                folder.constData(), ::strerror(errno));
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        ::rmdir(QFile::encodeName(m_path).constData());
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString filePath(const QString &name) const { return m_path + '/' + name; }

    [[nodiscard]] qint64 freeBytes() const
    {
        struct statvfs info { };
        ::statvfs(QFile::encodeName(m_path).constData(), &info);
        return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
    }

    // Takes all the room but about left bytes, with a file of its own; emptyFiller() gives it
    // back.
    void fill(qint64 left)
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            qFatal("cannot write the filler");
        const QByteArray block(4096, 'x');
        while (freeBytes() > left + block.size()) {
            if (filler.write(block) != block.size() || !filler.flush())
                break;
        }
    }
    void emptyFiller() { QFile::remove(filePath(QStringLiteral(".filler"))); }

    // Nothing on it can be written from now on, by anyone.
    void makeReadOnly()
    {
        if (::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                nullptr)
            != 0)
            qFatal("cannot remount the small disk read-only: %s", ::strerror(errno));
    }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace testsupport
