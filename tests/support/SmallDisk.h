// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A real, small disk for one test, made by one of two methods that tests/faults/disk-faults.sh
// chooses and names in SABELOT_TEST_DISK:
//   tmpfs    a tmpfs mounted on a fresh folder, which the test can fill to a few kilobytes of
//            free room (so that writes fail with ENOSPC in earnest) or remount read-only. It
//            needs a mount namespace of its own ("unshare -rm", or "unshare -m" as root) or root
//            where mounting is allowed.
//   preload  a plain fresh folder that the library FullDiskPreload (in LD_PRELOAD) limits: SQLite
//            gets SQLITE_FULL and write() gets ENOSPC once the room given to fill() is gone. It
//            cannot be made read-only.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

class SmallDisk final {
public:
    enum class Method { Tmpfs, Preload };

    // The method this run uses; a preload that is not loaded, or not working, stops the test.
    static Method method()
    {
        if (qEnvironmentVariable("SABELOT_TEST_DISK") != QLatin1String("preload"))
            return Method::Tmpfs;
        const auto ready
            = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "sabelot_full_disk_ready"));
        if (!ready || ready() == 0)
            qFatal("SABELOT_TEST_DISK=preload, but the library FullDiskPreload is not loaded or "
                   "not SQLite's default VFS");
        return Method::Preload;
    }
    static const char *methodName()
    {
        return method() == Method::Preload
            ? "SQLite VFS and write() limited by LD_PRELOAD in a plain folder"
            : "a small tmpfs mounted for the test";
    }

    explicit SmallDisk(qint64 bytes = 2 * 1024 * 1024)
        : m_method(method())
    {
        QByteArray folder = QDir::tempPath().toLocal8Bit() + "/sabelot-disk-XXXXXX";
        if (!::mkdtemp(folder.data()))
            qFatal("cannot make a folder for the small disk");
        // As the kernel and SQLite name it, with no link on the way.
        m_path = QFileInfo(QString::fromLocal8Bit(folder)).canonicalFilePath();
        if (m_method == Method::Preload) {
            limit(-1);
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("sabelot-test", folder.constData(), "tmpfs", 0, options.constData()) != 0)
            qFatal("cannot mount a tmpfs on %s (%s): run this test through disk-faults.sh",
                folder.constData(), ::strerror(errno));
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        if (m_method == Method::Preload) {
            limitFolder(nullptr, -1);
            QDir(m_path).removeRecursively();
        }
        ::rmdir(QFile::encodeName(m_path).constData());
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString filePath(const QString &name) const { return m_path + '/' + name; }
    [[nodiscard]] bool canMakeReadOnly() const { return m_method == Method::Tmpfs; }

    [[nodiscard]] qint64 freeBytes() const
    {
        struct statvfs info { };
        ::statvfs(QFile::encodeName(m_path).constData(), &info);
        return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
    }

    // Takes all the room but about left bytes (with a file of its own on the tmpfs);
    // emptyFiller() gives it back.
    void fill(qint64 left)
    {
        if (m_method == Method::Preload) {
            limit(left);
            return;
        }
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            qFatal("cannot write the filler");
        const QByteArray block(4096, 'x');
        while (freeBytes() > left + block.size()) {
            if (filler.write(block) != block.size() || !filler.flush())
                break;
        }
    }
    void emptyFiller()
    {
        if (m_method == Method::Preload)
            limit(-1);
        else
            QFile::remove(filePath(QStringLiteral(".filler")));
    }

    // Nothing on it can be written from now on, by anyone (tmpfs only).
    void makeReadOnly()
    {
        if (!canMakeReadOnly())
            qFatal("a disk limited by LD_PRELOAD cannot be made read-only");
        if (::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                nullptr)
            != 0)
            qFatal("cannot remount the small disk read-only: %s", ::strerror(errno));
    }

private:
    static void limitFolder(const char *folder, qint64 room)
    {
        const auto set = reinterpret_cast<void (*)(const char *, long long)>(
            ::dlsym(RTLD_DEFAULT, "sabelot_full_disk"));
        if (!set)
            qFatal("the library FullDiskPreload is not loaded");
        set(folder, room);
    }
    void limit(qint64 room) { limitFolder(QFile::encodeName(m_path).constData(), room); }

    Method m_method;
    QString m_path;
    bool m_mounted = false;
};

} // namespace testsupport
