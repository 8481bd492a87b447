/*
 * Swaps a file's contents by way of a sibling file with ".writing" added to its name. The sibling
 * is created empty, filled and synced through a device, read back and compared, then renamed over
 * the target, and last the folder is synced. Each step reports failure as a fixed text, with
 * nullptr for success, and a failure before the rename stops the sequence and removes the sibling.
 */
#include "core/durable_file.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace durable_file {

namespace {

// Without group or other access from the moment of creation, the contents are at no point readable
// by other ordinary users.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::unique_ptr<QIODevice> openForWriting(const QString &path) {
    auto file = std::make_unique<QFile>(path);
    // Truncating an existing file keeps its permissions, so the owner-only mode set by `replace`
    // survives this second opening.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
    return file;
}

const char *fill(const QString &temporary, const QByteArray &bytes, const DeviceMaker &maker) {
    std::unique_ptr<QIODevice> device = maker ? maker(temporary) : openForWriting(temporary);
    if (!device || !device->isOpen()) return "the new file could not be opened";
    const char *failure = writeThrough(*device, bytes);
    device->close();
    return failure;
}

// What the disk hands back, not what was meant to go there.
const char *readsBack(const QString &temporary, const QByteArray &bytes) {
    QFile file(temporary);
    if (!file.open(QIODevice::ReadOnly)) return "the new file could not be read back";
    const QByteArray found = file.readAll();
    if (file.error() != QFileDevice::NoError || found != bytes)
        return "the new file does not read back as written";
    return nullptr;
}

// The rename itself is only durable once the folder's entry is on the disk.
bool syncFolder(const QString &folder) {
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    const bool synced = ::fsync(handle) == 0;
    ::close(handle);
    return synced;
}

} // namespace

const char *writeThrough(QIODevice &device, const QByteArray &bytes) {
    if (device.write(bytes) != bytes.size()) return "the new file took fewer bytes than it was given";
    auto *file = qobject_cast<QFileDevice *>(&device);
    // A device that is not a file has no handle to sync, so taking every byte counts as success.
    if (!file) return nullptr;
    // Flushing comes before fsync because fsync covers only what the system already holds, not
    // bytes still in QFile's own buffer.
    if (!file->flush() || file->error() != QFileDevice::NoError) return "the new file could not be flushed";
    if (::fsync(file->handle()) != 0) return "the new file could not be synced to the disk";
    return nullptr;
}

std::optional<Failure> replace(const QString &path, const QByteArray &bytes, const DeviceMaker &device) {
    const QString folder = QFileInfo(path).absolutePath();
    // Being in the same folder keeps both names on one file system, which rename needs to replace
    // the target in a single step.
    const QString temporary = path + QStringLiteral(".writing");
    // Left by a write that was cut off (a crash, a power cut): never a good copy.
    QFile::remove(temporary);
    {
        QFile making(temporary);
        // NewOnly refuses a name that already exists, so the file filled below is one made here
        // with these permissions.
        if (!making.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            return Failure{"the new file could not be made", !QFileInfo(folder).isWritable()};
    }
    const char *failure = fill(temporary, bytes, device);
    if (!failure) failure = readsBack(temporary, bytes);
    if (!failure &&
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        failure = "the new file could not take the old one's place";
    if (failure) {
        QFile::remove(temporary);
        return Failure{failure};
    }
    if (!syncFolder(folder)) return Failure{"the folder could not be synced to the disk"};
    return std::nullopt;
}

} // namespace durable_file
