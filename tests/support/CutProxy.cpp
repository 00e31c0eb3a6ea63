// SPDX-FileCopyrightText: 2026 Norvalex
// SPDX-License-Identifier: GPL-3.0-or-later
#include "CutProxy.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Runs a proxy on a thread of its own: State::run polls the listener, a wake pipe and both ends of
// each link, passes bytes on, and cuts a link when an armed condition is met. The public methods
// set flags under the mutex, and those that need the loop to notice at once poke the pipe;
// dropClients and releaseServers also wait until the loop has acted. The links themselves are
// touched by that thread alone, so they need no lock. SilentServer uses just the listening socket,
// and addDataSource gives ODBC a data source that leads to a chosen port.
int listenOnLoopback(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        qFatal("proxy: no socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which asks the system for a free one. Once listen succeeds the
    // system completes connections by itself, before any accept; SilentServer depends on that.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 16) != 0)
        qFatal("proxy: cannot listen");
    // getsockname is how the port the system chose becomes known.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Returns -1 with its own socket already closed, so on failure the caller has just the client's
// side to close.
int connectToServer(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // send may take fewer bytes than asked, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that
        // would end the test.
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Whether held (server messages from a message boundary on) holds a whole ReadyForQuery.
bool holdsReadyForQuery(const QByteArray &held)
{
    // A message is a type byte and a four-byte big-endian length that counts itself but not the
    // type. A CommandComplete of length 15 takes 16 bytes, so the next message starts at 16; a
    // ReadyForQuery there has length 5 and is whole once 22 bytes are held.
    qsizetype at = 0;
    while (at + 5 <= held.size()) {
        const char type = held.at(at);
        const quint32 length = qFromBigEndian<quint32>(held.constData() + at + 1);
        // The last message has not come in full; the caller keeps the bytes and asks again after
        // the next read.
        if (at + 1 + static_cast<qsizetype>(length) > held.size())
            return false;
        if (type == 'Z')
            return true;
        at += 1 + static_cast<qsizetype>(length);
    }
    return false;
}

// Whether a client's request (messages from a boundary on) runs a statement: an Execute of the
// extended protocol, or a simple Query. A Parse or a Describe alone only prepares one.
bool runsAStatement(const char *data, qsizetype size)
{
    // Steps from header to header, so an E or Q inside a statement's text is not taken for a
    // message type. The data must start at a message boundary.
    qsizetype at = 0;
    while (at + 5 <= size) {
        const char type = data[at];
        if (type == 'E' || type == 'Q')
            return true;
        at += 1 + static_cast<qsizetype>(qFromBigEndian<quint32>(data + at + 1));
    }
    return false;
}

} // namespace

struct CutProxy::State {
    quint16 serverPort = 0;
    quint16 port = 0;
    int listener = -1;
    int wake[2] = { -1, -1 };
    // Guards the flags, how and marker, which the test's thread sets and the loop reads or clears.
    std::mutex mutex;
    bool armed = false;
    Cut how = Cut::AfterReply;
    // While armed, a marker that is not empty is still to be seen; once it is empty, the next
    // request that runs a statement is the one to cut.
    QByteArray marker;
    bool onMarker = false;
    bool refusing = false;
    bool dropping = false;
    bool releasing = false;
    std::condition_variable done;
    // Server sockets whose client side dropClients closed. They are in no pair, so they are
    // neither polled nor read.
    std::vector<int> orphans;
    bool stalled = false;
    std::atomic<bool> fired { false };
    std::atomic<bool> stop { false };
    struct Pair {
        // -1 marks a closed pair, which stays in the list until the end of the round.
        int client = -1;
        int server = -1;
        // Set when the request to be cut is sent on; from then on the server's bytes no longer
        // take the normal way back to the client.
        bool cutOnReply = false;
        bool midReply = false;
        // The answer may arrive over several reads, so it is gathered here until it holds a
        // ReadyForQuery.
        QByteArray held;
    };
    std::vector<Pair> pairs;
    std::thread thread;

    void close(Pair &pair)
    {
        ::close(pair.client);
        ::close(pair.server);
        pair.client = pair.server = -1;
    }

    void run()
    {
        char buffer[65536];
        while (!stop.load()) {
            // Built anew each round in a fixed order: listener, wake pipe, then two entries a
            // pair. Pair 1, for example, has its client at 4 and its server at 5, and the indexes
            // below rely on this.
            std::vector<pollfd> polled { { listener, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
            bool stalling = false;
            {
                // Copied once a round, so that the list polled and the loop over the pairs agree
                // even if stall() is called in between.
                std::lock_guard lock(mutex);
                stalling = stalled;
            }
            // A stalled link is not looked at: what is sent waits in the systems' buffers.
            for (const Pair &pair : pairs) {
                if (stalling)
                    break;
                polled.push_back({ pair.client, POLLIN, 0 });
                polled.push_back({ pair.server, POLLIN, 0 });
            }
            // There is no timeout, so a change of flags goes unnoticed until some socket stirs or
            // poke() writes to the pipe.
            if (::poll(polled.data(), polled.size(), -1) < 0)
                continue;
            // Handled before any link, and the round then starts again, because dropping empties
            // pairs and polled would no longer match them.
            if (polled[1].revents != 0) {
                char ignored[16];
                (void)::read(wake[0], ignored, sizeof ignored);
                std::lock_guard lock(mutex);
                if (dropping) {
                    for (Pair &pair : pairs) {
                        ::close(pair.client);
                        orphans.push_back(pair.server);
                        pair.client = pair.server = -1;
                    }
                    pairs.clear();
                    dropping = false;
                }
                if (releasing) {
                    for (const int fd : orphans)
                        ::close(fd);
                    orphans.clear();
                    releasing = false;
                }
                // The flags are already cleared under the lock. All waiters are woken since
                // dropClients and releaseServers share this condition, and each checks its own
                // flag.
                done.notify_all();
                continue;
            }
            for (size_t i = 0; !stalling && i < pairs.size(); ++i) {
                Pair &pair = pairs[i];
                const pollfd &fromClient = polled[2 + 2 * i];
                const pollfd &fromServer = polled[3 + 2 * i];
                if (pair.client >= 0 && fromClient.revents != 0) {
                    const ssize_t got = ::recv(pair.client, buffer, sizeof buffer, 0);
                    if (got <= 0) {
                        close(pair);
                        continue;
                    }
                    if (qEnvironmentVariableIsSet("CUTPROXY_TRACE"))
                        qInfo("proxy: client %c %s", buffer[0],
                            QByteArray(buffer, std::min<ssize_t>(got, 120))
                                .toPercentEncoding(" ")
                                .constData());
                    std::lock_guard lock(mutex);
                    bool cut = false;
                    // With arm(), the request that carries the marker goes through whole, even if
                    // it also runs a statement, and the cut falls on a later one. With armOn(), it
                    // is itself the request to cut.
                    if (armed && !marker.isEmpty()) {
                        if (QByteArray::fromRawData(buffer, got).contains(marker)) {
                            cut = onMarker; // else the request that runs it is cut
                            marker.clear();
                        }
                    } else if (armed && !pair.cutOnReply && runsAStatement(buffer, got)) {
                        cut = true;
                    }
                    if (cut) {
                        // One call to arm or armOn gives one cut; later requests pass until it is
                        // armed again.
                        armed = false;
                        if (how == Cut::BeforeRequest) {
                            // Set before the link closes, so a client that has seen the link die
                            // finds fired() already true.
                            fired.store(true);
                            close(pair);
                            continue;
                        }
                        // The request is still sent on below, so the server does the work and just
                        // its answer is lost.
                        pair.cutOnReply = true;
                        pair.midReply = how == Cut::MidReply;
                        pair.held.clear();
                    }
                    if (!sendAll(pair.server, buffer, got))
                        close(pair);
                }
                // Checked again because handling the client's side may have closed the pair in
                // this same round.
                if (pair.server >= 0 && fromServer.revents != 0) {
                    const ssize_t got = ::recv(pair.server, buffer, sizeof buffer, 0);
                    if (got <= 0) {
                        close(pair);
                        continue;
                    }
                    // Acts on the first read of the answer without waiting for the rest: of 100
                    // bytes 50 go back, and of a single byte that one does.
                    if (pair.cutOnReply && pair.midReply) {
                        // Part of the answer goes back, then the link dies.
                        fired.store(true);
                        (void)sendAll(pair.client, buffer, std::max<ssize_t>(1, got / 2));
                        close(pair);
                        continue;
                    }
                    if (pair.cutOnReply) {
                        // Nothing of the answer goes back: the client sees the link die.
                        pair.held.append(buffer, got);
                        // Closing waits for the ReadyForQuery, so the server has finished the
                        // request before it loses the link.
                        if (holdsReadyForQuery(pair.held)) {
                            fired.store(true);
                            close(pair);
                        }
                        continue;
                    }
                    if (!sendAll(pair.client, buffer, got))
                        close(pair);
                }
            }
            // Closed pairs are removed only after the loop, as removing one earlier would shift
            // the others away from their entries in polled.
            std::erase_if(pairs, [](const Pair &pair) { return pair.client < 0; });
            // New links come last because they have no entry in this round's polled. They are
            // accepted while stalled too, and then wait unread.
            if (polled[0].revents != 0) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                bool refuseIt = false;
                {
                    std::lock_guard lock(mutex);
                    refuseIt = refusing;
                }
                // A refused client and a server that cannot be reached end the same way: the
                // connection is accepted and closed at once.
                const int server = refuseIt ? -1 : connectToServer(serverPort);
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                pairs.push_back({ client, server, false, false, {} });
            }
        }
        for (Pair &pair : pairs)
            close(pair);
        for (const int fd : orphans)
            ::close(fd);
    }

    void poke() { (void)::write(wake[1], "x", 1); }
};

CutProxy::CutProxy(quint16 serverPort)
    : m_state(std::make_unique<State>())
{
    m_state->serverPort = serverPort;
    m_state->listener = listenOnLoopback(m_state->port);
    if (::pipe2(m_state->wake, O_CLOEXEC) != 0)
        qFatal("proxy: no pipe");
    // The listener and the pipe must exist before the thread starts, as run() polls them at once.
    // The bare pointer stays valid because the destructor joins the thread before m_state goes.
    m_state->thread = std::thread([state = m_state.get()] { state->run(); });
}

CutProxy::~CutProxy()
{
    // stop comes before the poke: the other way round, the loop could use up the poke, see no stop
    // and wait in poll for ever. The descriptors are closed after the join, when nothing polls
    // them.
    m_state->stop.store(true);
    m_state->poke();
    m_state->thread.join();
    ::close(m_state->listener);
    ::close(m_state->wake[0]);
    ::close(m_state->wake[1]);
}

quint16 CutProxy::port() const { return m_state->port; }

// No poke is needed, because these fields are read when a client's request arrives.
void CutProxy::arm(Cut how, const QByteArray &marker)
{
    std::lock_guard lock(m_state->mutex);
    m_state->armed = true;
    m_state->how = how;
    m_state->marker = marker;
    m_state->onMarker = false;
    m_state->fired.store(false);
}

// An empty text would act as arm() without a marker.
void CutProxy::armOn(Cut how, const QByteArray &text)
{
    std::lock_guard lock(m_state->mutex);
    m_state->armed = true;
    m_state->how = how;
    m_state->marker = text;
    m_state->onMarker = true;
    m_state->fired.store(false);
}

void CutProxy::disarm()
{
    std::lock_guard lock(m_state->mutex);
    m_state->armed = false;
    m_state->marker.clear();
}

bool CutProxy::fired() const { return m_state->fired.load(); }

void CutProxy::stall(bool stalled)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stalled = stalled;
    }
    // Wakes a poll that is still waiting on the old list, so that the links are left out, or taken
    // back in, from the next round.
    m_state->poke();
}

void CutProxy::refuse(bool refusing)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->refusing = refusing;
    }
    m_state->poke();
}

void CutProxy::dropClients()
{
    // The lock is held from setting the flag until wait releases it, so the loop cannot clear the
    // flag and notify before this thread is waiting.
    std::unique_lock lock(m_state->mutex);
    m_state->dropping = true;
    m_state->poke();
    m_state->done.wait(lock, [this] { return !m_state->dropping; });
}

void CutProxy::releaseServers()
{
    std::unique_lock lock(m_state->mutex);
    m_state->releasing = true;
    m_state->poke();
    m_state->done.wait(lock, [this] { return !m_state->releasing; });
}

SilentServer::SilentServer() { m_fd = listenOnLoopback(m_port); }

SilentServer::~SilentServer() { ::close(m_fd); }

// A second call starts from the copy the first one made, since ODBCINI then names it, so the added
// sources pile up.
void addDataSource(const QString &folder, const QByteArray &name, quint16 port)
{
    const QByteArray odbcIni = qgetenv("ODBCINI");
    const QByteArray serverPort = qgetenv("SABELOT_TEST_PG_PORT");
    if (odbcIni.isEmpty() || serverPort.isEmpty())
        qFatal("ODBCINI and SABELOT_TEST_PG_PORT are not set: this test needs the server of "
               "tests/support/pg-fixture.sh");
    QFile original(QString::fromLocal8Bit(odbcIni));
    if (!original.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", odbcIni.constData());
    QByteArray ini = original.readAll();
    QByteArray section = ini.mid(ini.indexOf("[sabelot]"));
    // Keeps the section up to the newline before the next header. In
    // "[sabelot]\nPort=5432\n[other]" next is 19 and 20 characters stay; when no section follows,
    // the rest of the file is kept.
    if (const qsizetype next = section.indexOf("\n[", 1); next > 0)
        section.truncate(next + 1);
    section.replace("[sabelot]", "[" + name + "]");
    // Works on the copied section alone, so [sabelot] still leads straight to the server. The port
    // is found by the exact text "Port=" and the value of SABELOT_TEST_PG_PORT.
    section.replace("Port=" + serverPort, "Port=" + QByteArray::number(port));
    ini += "\n" + section;
    QFile copy(folder + QStringLiteral("/odbc.ini"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(ini) != ini.size())
        qFatal("cannot write the private odbc.ini");
    // Closing writes out what is buffered, so the file is complete before ODBCINI names it.
    copy.close();
    qputenv("ODBCINI", QFile::encodeName(copy.fileName()));
}

} // namespace testsupport
