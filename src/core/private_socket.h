#pragma once

// Local sockets that only this user can reach: they sit in the user's runtime folder, which must be
// this user's alone, and the process at the other end of every connection is checked to run as this
// user. Header-only, so the host program, which links none of the application library, shares it.

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_socket {

// The user's runtime folder when it is a folder of this user's that nobody else may enter; empty
// otherwise.
inline QString runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return {};
    // A socket is only as private as the folder it sits in.
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return {};
    return folder;
}

// Whether the process at the other end of the connected local socket `descriptor` runs as this user.
inline bool peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid();
}

// Removes a socket left at `path` by a process that has gone; anything else there (a file, a
// folder, a link) is left alone, so a wrong path never costs a file. True when nothing is there now.
inline bool removeLeftSocket(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) return true;
    if (!S_ISSOCK(info.st_mode)) return false;
    return ::unlink(name.constData()) == 0;
}

} // namespace private_socket
