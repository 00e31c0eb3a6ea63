// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk for tests where nothing can be mounted (no user namespaces, no root): loaded with
// LD_PRELOAD, this library makes one folder behave as a disk with a given number of bytes left.
//   - SQLite: a VFS of its own, registered as the default one when the library loads, over the
//     real "unix" VFS; a write that would grow a file under the folder past the room left fails
//     with SQLITE_FULL, as SQLite's own tests make a full disk. Qt's driver uses the system's
//     libsqlite3, so the program under test opens every file through it.
//   - Everything else (the export's checked writer): write() on a file under the folder fails with
//     ENOSPC once the room is gone, after its temporary file is made and before its rename.
// The test sets the folder and the room with sabelot_full_disk(), found with dlsym; a negative
// room means no limit. Overwriting bytes a file already has takes no room; truncating or deleting
// a file gives its bytes back.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex guard;
std::string folder; // with a trailing slash; empty: no folder is limited
long long room = -1;
thread_local bool insideSqlite = false; // its writes are counted by the VFS, not by write()

bool underFolder(const char *path)
{
    return path && !folder.empty() && std::strncmp(path, folder.c_str(), folder.size()) == 0;
}

// Takes the room that growing a file of size to end needs; false when there is not enough.
bool take(long long size, long long end)
{
    const long long growth = end > size ? end - size : 0;
    if (room < 0)
        return true;
    if (growth > room)
        return false;
    room -= growth;
    return true;
}

void giveBack(long long bytes)
{
    if (room >= 0 && bytes > 0)
        room += bytes;
}

struct File {
    sqlite3_file base; // its methods are the ones below
    bool limited;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs fullDiskVfs {};
sqlite3_io_methods methods {};
const sqlite3_io_methods *realMethods = nullptr;

File *asFile(sqlite3_file *file) { return reinterpret_cast<File *>(file); }

int fileClose(sqlite3_file *file)
{
    return asFile(file)->real()->pMethods->xClose(asFile(file)->real());
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return asFile(file)->real()->pMethods->xRead(asFile(file)->real(), buffer, amount, offset);
}

int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = asFile(file)->real();
    if (asFile(file)->limited) {
        sqlite3_int64 size = 0;
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
            return SQLITE_IOERR_WRITE;
        const std::lock_guard lock(guard);
        if (!take(size, offset + amount))
            return SQLITE_FULL;
    }
    insideSqlite = true;
    const int result = real->pMethods->xWrite(real, buffer, amount, offset);
    insideSqlite = false;
    return result;
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = asFile(file)->real();
    sqlite3_int64 before = 0;
    if (asFile(file)->limited && real->pMethods->xFileSize(real, &before) == SQLITE_OK) {
        const std::lock_guard lock(guard);
        if (size < before)
            giveBack(before - size);
        else if (!take(before, size))
            return SQLITE_FULL;
    }
    return real->pMethods->xTruncate(real, size);
}

int fileSync(sqlite3_file *file, int flags)
{
    return asFile(file)->real()->pMethods->xSync(asFile(file)->real(), flags);
}
int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return asFile(file)->real()->pMethods->xFileSize(asFile(file)->real(), size);
}
int fileLock(sqlite3_file *file, int level)
{
    return asFile(file)->real()->pMethods->xLock(asFile(file)->real(), level);
}
int fileUnlock(sqlite3_file *file, int level)
{
    return asFile(file)->real()->pMethods->xUnlock(asFile(file)->real(), level);
}
int fileCheckReservedLock(sqlite3_file *file, int *out)
{
    return asFile(file)->real()->pMethods->xCheckReservedLock(asFile(file)->real(), out);
}
int fileControl(sqlite3_file *file, int op, void *arg)
{
    return asFile(file)->real()->pMethods->xFileControl(asFile(file)->real(), op, arg);
}
int fileSectorSize(sqlite3_file *file)
{
    return asFile(file)->real()->pMethods->xSectorSize(asFile(file)->real());
}
int fileDeviceCharacteristics(sqlite3_file *file)
{
    return asFile(file)->real()->pMethods->xDeviceCharacteristics(asFile(file)->real());
}
int fileShmMap(sqlite3_file *file, int page, int size, int extend, void volatile **out)
{
    return asFile(file)->real()->pMethods->xShmMap(asFile(file)->real(), page, size, extend, out);
}
int fileShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return asFile(file)->real()->pMethods->xShmLock(asFile(file)->real(), offset, n, flags);
}
void fileShmBarrier(sqlite3_file *file)
{
    asFile(file)->real()->pMethods->xShmBarrier(asFile(file)->real());
}
int fileShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return asFile(file)->real()->pMethods->xShmUnmap(asFile(file)->real(), deleteFlag);
}
int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    return asFile(file)->real()->pMethods->xFetch(asFile(file)->real(), offset, amount, out);
}
int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return asFile(file)->real()->pMethods->xUnfetch(asFile(file)->real(), offset, page);
}

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    File *own = asFile(file);
    own->base.pMethods = nullptr;
    const int result = realVfs->xOpen(realVfs, name, own->real(), flags, outFlags);
    if (own->real()->pMethods == nullptr)
        return result;
    if (!realMethods) {
        // Every file of the unix VFS has the same methods.
        realMethods = own->real()->pMethods;
        methods.iVersion = realMethods->iVersion;
    }
    {
        const std::lock_guard lock(guard);
        own->limited = underFolder(name);
    }
    own->base.pMethods = &methods;
    return result;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    struct stat info { };
    const bool had = ::stat(name, &info) == 0;
    const int result = realVfs->xDelete(realVfs, name, syncDir);
    if (result == SQLITE_OK && had) {
        const std::lock_guard lock(guard);
        if (underFolder(name))
            giveBack(info.st_size);
    }
    return result;
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return realVfs->xAccess(realVfs, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return realVfs->xFullPathname(realVfs, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name) { return realVfs->xDlOpen(realVfs, name); }
void vfsDlError(sqlite3_vfs *, int size, char *out) { realVfs->xDlError(realVfs, size, out); }
void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return realVfs->xDlSym(realVfs, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *, void *handle) { realVfs->xDlClose(realVfs, handle); }
int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return realVfs->xRandomness(realVfs, size, out);
}
int vfsSleep(sqlite3_vfs *, int microseconds) { return realVfs->xSleep(realVfs, microseconds); }
int vfsCurrentTime(sqlite3_vfs *, double *out) { return realVfs->xCurrentTime(realVfs, out); }
int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return realVfs->xGetLastError(realVfs, size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

__attribute__((constructor)) void registerFullDiskVfs()
{
    realVfs = sqlite3_vfs_find(nullptr);
    if (!realVfs)
        return;
    methods = { .iVersion = 3,
        .xClose = fileClose,
        .xRead = fileRead,
        .xWrite = fileWrite,
        .xTruncate = fileTruncate,
        .xSync = fileSync,
        .xFileSize = fileSize,
        .xLock = fileLock,
        .xUnlock = fileUnlock,
        .xCheckReservedLock = fileCheckReservedLock,
        .xFileControl = fileControl,
        .xSectorSize = fileSectorSize,
        .xDeviceCharacteristics = fileDeviceCharacteristics,
        .xShmMap = fileShmMap,
        .xShmLock = fileShmLock,
        .xShmBarrier = fileShmBarrier,
        .xShmUnmap = fileShmUnmap,
        .xFetch = fileFetch,
        .xUnfetch = fileUnfetch };
    fullDiskVfs = *realVfs;
    fullDiskVfs.zName = "sabelot-full-disk";
    fullDiskVfs.szOsFile = static_cast<int>(sizeof(File)) + realVfs->szOsFile;
    fullDiskVfs.pNext = nullptr;
    fullDiskVfs.pAppData = nullptr;
    fullDiskVfs.xOpen = vfsOpen;
    fullDiskVfs.xDelete = vfsDelete;
    fullDiskVfs.xAccess = vfsAccess;
    fullDiskVfs.xFullPathname = vfsFullPathname;
    fullDiskVfs.xDlOpen = vfsDlOpen;
    fullDiskVfs.xDlError = vfsDlError;
    fullDiskVfs.xDlSym = vfsDlSym;
    fullDiskVfs.xDlClose = vfsDlClose;
    fullDiskVfs.xRandomness = vfsRandomness;
    fullDiskVfs.xSleep = vfsSleep;
    fullDiskVfs.xCurrentTime = vfsCurrentTime;
    fullDiskVfs.xGetLastError = vfsGetLastError;
    fullDiskVfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The unix VFS's system-call overrides stay with it: they are reached through realVfs.
    fullDiskVfs.xSetSystemCall = nullptr;
    fullDiskVfs.xGetSystemCall = nullptr;
    fullDiskVfs.xNextSystemCall = nullptr;
    sqlite3_vfs_register(&fullDiskVfs, 1);
}

} // namespace

extern "C" {

// The folder (an absolute path) that has room bytes left from now on; a negative room or a null
// folder takes the limit away.
__attribute__((visibility("default"))) void sabelot_full_disk(const char *path, long long bytes)
{
    const std::lock_guard lock(guard);
    folder = path ? std::string(path) + '/' : std::string();
    room = path ? bytes : -1;
}

// True once the VFS is SQLite's default: the test checks that the library is there and working.
__attribute__((visibility("default"))) int sabelot_full_disk_ready()
{
    return sqlite3_vfs_find(nullptr) == &fullDiskVfs ? 1 : 0;
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void *buffer, size_t count)
{
    using Write = ssize_t (*)(int, const void *, size_t);
    static const auto realWrite = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    bool limited = false;
    {
        const std::lock_guard lock(guard);
        limited = room >= 0 && !insideSqlite;
    }
    if (limited) {
        char path[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
        struct stat info { };
        if (length > 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            path[length] = '\0';
            const bool appends = (::fcntl(fd, F_GETFL) & O_APPEND) != 0;
            const off_t at = appends ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
            const std::lock_guard lock(guard);
            if (underFolder(path)
                && !take(info.st_size, (at < 0 ? info.st_size : at) + static_cast<off_t>(count))) {
                errno = ENOSPC;
                return -1;
            }
        }
    }
    return realWrite(fd, buffer, count);
}

} // extern "C"
