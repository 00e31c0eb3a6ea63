// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vigia.h"

#include "LinkState.h"
#include "Plazo.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace store {

namespace {

// The thread and what it shares with the program's own, all under one mutex: the sockets of
// the call being watched, its end, and whether the watch cut it.
class Guardia final {
public:
    static constexpr int MaxSockets = 4;

    Guardia()
        : m_hilo([this] { vigilar(); })
    {
    }

    ~Guardia()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_salir = true;
        }
        m_cambio.notify_one();
        m_hilo.join();
    }

    Guardia(const Guardia &) = delete;
    Guardia &operator=(const Guardia &) = delete;

    void armar(const int *sockets, int count, Plazo::Clock::time_point fin)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_count = std::min(count, MaxSockets);
            std::copy(sockets, sockets + m_count, m_sockets);
            m_fin = fin;
            m_armada = true;
            ++m_turno;
        }
        m_cambio.notify_one();
    }

    // Once this returns the thread no longer touches the sockets: the client library may close
    // them. The thread is not woken; it finds the turn changed when it next wakes.
    void desarmar()
    {
        const std::lock_guard lock(m_mutex);
        m_armada = false;
        ++m_turno;
    }

    bool disparada()
    {
        const std::lock_guard lock(m_mutex);
        return m_disparada;
    }

    void empezarAccion()
    {
        const std::lock_guard lock(m_mutex);
        m_disparada = false;
    }

private:
    void vigilar()
    {
        std::unique_lock lock(m_mutex);
        while (!m_salir) {
            if (!m_armada) {
                m_cambio.wait(lock);
                continue;
            }
            const std::uint64_t turno = m_turno;
            if (m_cambio.wait_until(lock, m_fin, [&] { return m_salir || m_turno != turno; }))
                continue;
            // The call has waited out its bound: its reads and writes return at once, and the
            // descriptor stays the client library's to close.
            for (int i = 0; i < m_count; ++i)
                ::shutdown(m_sockets[i], SHUT_RDWR);
            m_disparada = true;
            m_armada = false;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cambio;
    bool m_salir = false;
    bool m_armada = false;
    bool m_disparada = false;
    std::uint64_t m_turno = 0;
    Plazo::Clock::time_point m_fin;
    int m_sockets[MaxSockets] = {};
    int m_count = 0;
    std::thread m_hilo; // last: it starts once everything above is made
};

// Made at the first call watched on a server, never under SQLite.
std::unique_ptr<Guardia> &guardia()
{
    static std::unique_ptr<Guardia> instance;
    return instance;
}

int g_depth = 0;
bool g_armada = false;
// What the verdict after a cut call takes: the connection is not made again in so little time.
constexpr std::chrono::milliseconds VeredictoTras { 200 };

// The sockets each QODBC connection was seen to open, with their inodes, so that a descriptor
// the driver closed and the system gave to another file is never shut down.
QHash<const QSqlDriver *, Vigia::Sockets> g_odbc;

quint64 inodeOf(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return 0;
    return static_cast<quint64>(info.st_ino);
}

bool peerOnPort(int fd, int port)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port) == port;
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port) == port;
    if (peer.ss_family == AF_UNIX) {
        const auto &address = reinterpret_cast<const sockaddr_un &>(peer);
        const QByteArray path(address.sun_path,
            static_cast<qsizetype>(qstrnlen(address.sun_path, sizeof address.sun_path)));
        return path.endsWith(".s.PGSQL." + QByteArray::number(port));
    }
    return false;
}

} // namespace

Vigia::Vigia(const QSqlDriver *driver)
{
    if (g_depth++ > 0)
        return;
    int sockets[Guardia::MaxSockets];
    int count = 0;
    if (const int fd = postgresSocket(driver); fd >= 0) {
        sockets[count++] = fd;
    } else if (const auto found = g_odbc.constFind(driver); found != g_odbc.cend()) {
        for (const auto &[odbcFd, inode] : *found) {
            if (count < Guardia::MaxSockets && inodeOf(odbcFd) == inode)
                sockets[count++] = odbcFd;
        }
    }
    if (count == 0)
        return;
    if (!guardia())
        guardia() = std::make_unique<Guardia>();
    // A little before the bound's end, so that the verdict that follows is said within it.
    guardia()->armar(sockets, count, Plazo::fin() - VeredictoTras);
    g_armada = true;
}

Vigia::~Vigia()
{
    if (--g_depth > 0 || !g_armada)
        return;
    g_armada = false;
    guardia()->desarmar();
}

bool Vigia::disparada() { return guardia() && guardia()->disparada(); }

void Vigia::empezarAccion()
{
    if (guardia())
        guardia()->empezarAccion();
}

Vigia::Sockets Vigia::sockets()
{
    Sockets found;
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return found;
    const int own = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        bool number = false;
        const int fd = QByteArray(entry->d_name).toInt(&number);
        if (!number || fd == own)
            continue;
        if (const quint64 inode = inodeOf(fd); inode != 0)
            found.emplace_back(fd, inode);
    }
    ::closedir(folder);
    return found;
}

void Vigia::anotarSockets(const QSqlDriver *driver, const Sockets &antes, int port)
{
    Sockets own;
    for (const auto &socket : sockets()) {
        if (std::find(antes.cbegin(), antes.cend(), socket) == antes.cend()
            && peerOnPort(socket.first, port))
            own.push_back(socket);
    }
    if (own.empty())
        qWarning("Sabelot: the socket of the ODBC connection was not found; a server that stops "
                 "answering is waited for as long as the driver waits");
    g_odbc.insert(driver, own);
}

void Vigia::olvidarSockets(const QSqlDriver *driver) { g_odbc.remove(driver); }

} // namespace store
