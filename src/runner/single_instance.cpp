/*
 * A lock file decides which copy is first, and a local socket carries one short message to it from
 * a later copy. claim() comes first; listen() works only while its lock is held, and accept() then
 * turns a valid connection into activationRequested. A copy that claim() turns away calls
 * askFirstCopyToActivate() instead. Both ends of the exchange rest on signals and timers, so they
 * need a running event loop.
 */
#include "runner/single_instance.h"

#include "core/private_socket.h"

#include <QDir>
#include <QLocalSocket>
#include <QTimer>

#include <memory>
#include <utility>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleInstance, "tavrilo.single-instance")

namespace {
// Named after the user so that copies of different users never meet, even in a shared folder.
QString baseName() { return QStringLiteral("TavriloPOS.SingleInstance-%1").arg(::geteuid()); }
} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::runtimeFolder() { return private_socket::runtimeFolder(); }

QString SingleInstance::lockPath() const {
    return QDir(m_folder).filePath(baseName() + QStringLiteral(".lock"));
}

QString SingleInstance::socketPath() const {
    return QDir(m_folder).filePath(baseName() + QStringLiteral(".socket"));
}

bool SingleInstance::claim() {
    if (m_folder.isEmpty()) {
        qCWarning(lcSingleInstance, "no private runtime folder: running without single-instance protection");
        return true;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose owner process is gone counts as stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) return true;
    // Held by another process: the only outcome that makes this a second copy. Other errors, such
    // as an unwritable folder, fall through.
    if (m_lock->error() == QLockFile::LockFailedError) return false;
    qCWarning(lcSingleInstance, "cannot use %s: running without single-instance protection",
              qUtf8Printable(lockPath()));
    // Without a lock object listen() refuses, so an unprotected copy does not remove a socket
    // another copy may be using.
    m_lock.reset();
    return true;
}

bool SingleInstance::listen() {
    if (!m_lock || !m_lock->isLocked()) return false;
    // Holding the lock makes any socket left at the path a crashed copy's.
    QLocalServer::removeServer(socketPath());
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(socketPath())) return true;
    qCWarning(lcSingleInstance, "cannot listen on %s: %s", qUtf8Printable(socketPath()),
              qUtf8Printable(m_server.errorString()));
    return false;
}

void SingleInstance::accept() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // Deletion waits for the event loop, so the disconnected handler below can still read the
        // socket.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!private_socket::peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // A request is the exact message followed by the peer closing the connection; anything
        // longer, or a peer that lingers, is dropped.
        auto refused = std::make_shared<bool>(false);
        auto refuse = [socket, refused] {
            *refused = true;
            // The flag is set before this call because abort() can emit disconnected at once, and
            // that handler must already see the refusal.
            socket->abort();
        };
        QTimer::singleShot(exchangeTimeoutMs, socket, refuse);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, refuse] {
            // The message is 8 bytes: a ninth refuses the peer at once, while a shorter one fails
            // the comparison on disconnect.
            if (socket->bytesAvailable() > activateMessage.size()) refuse();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, refused] {
            if (*refused || socket->readAll() != activateMessage) return;
            qCInfo(lcSingleInstance, "activation requested by a second start");
            emit activationRequested();
        });
    }
}

void SingleInstance::askFirstCopyToActivate() {
    auto socket = new QLocalSocket(this);
    auto done = std::make_shared<bool>(false);
    auto finish = [this, socket, done] {
        // Disconnection, error and timeout can all arrive for one attempt; only the first emits.
        if (std::exchange(*done, true)) return;
        socket->deleteLater();
        emit requestDelivered();
    };
    connect(socket, &QLocalSocket::connected, socket, [socket] {
        socket->write(activateMessage.data(), activateMessage.size());
        // Waits for the queued bytes to be written; the close marks the end of the message.
        socket->disconnectFromServer();
    });
    connect(socket, &QLocalSocket::disconnected, this, finish);
    connect(socket, &QLocalSocket::errorOccurred, this, finish);
    QTimer::singleShot(exchangeTimeoutMs, socket, finish);
    // Comes last because a failure can be reported inside this call: requestDelivered may fire
    // before the function returns.
    socket->connectToServer(socketPath());
}
