#pragma once

// Replacing a file whose loss would cost the till (the secrets): the new bytes go to a temporary
// file beside it, and replace the old file only once every byte was taken, flushed and synced to
// the disk and the temporary file reads back equal. QSaveFile alone is not enough: on Qt 6.4 its
// commit() can report success after a flush that failed on a full disk, which left an almost
// empty file in place of a good one. Blocking file work: call it off the UI thread.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace durable_file {

// Opens the device the new bytes go through, given the temporary file's path (that file exists,
// empty and owner-only). Tests hand devices that fail.
using DeviceMaker = std::function<std::unique_ptr<QIODevice>(const QString &path)>;

struct Failure {
    // What went wrong, in fixed words (never the contents).
    const char *what = nullptr;
    // The folder refused the temporary file: it is read-only or not this user's.
    bool folderNotWritable = false;
};

// Writes all of `bytes` to the open `device` and, for a file, makes them durable: a short or
// failed write, a failed flush or a failed sync fails with a text saying which; nullptr when all
// held.
const char *writeThrough(QIODevice &device, const QByteArray &bytes);

// Replaces the file at `path` by `bytes`, owner-only (0600); its folder must exist. On any failure
// the old file stays as it was and no temporary file is left behind.
std::optional<Failure> replace(const QString &path, const QByteArray &bytes, const DeviceMaker &device = {});

} // namespace durable_file
