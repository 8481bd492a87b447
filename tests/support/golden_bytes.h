#pragma once

// Printer bytes kept beside the tests as listings a reviewer can read against the layout: one
// ESC/POS command per line in hex with its meaning after "#", each printed line as its text in
// double quotes (the line feed that ends it is implied), a picture's dots in hex, 24 bytes a line.
// Anything else shows as single hex bytes marked "?".
//
// The fixtures are compiled into the test as resources under ":/golden/". To write them again from
// what the code prints now, run the test with TAVRILO_WRITE_GOLDEN set to the fixtures' folder:
//   TAVRILO_WRITE_GOLDEN=tests/printing/golden build/test/tests/printing_tests printing/printed_documents
// then read the diff before committing it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace golden {

// The listing of a byte stream.
QString listing(const QByteArray &bytes);
// The bytes of a listing: the inverse of `listing`.
QByteArray bytesOf(const QString &listing);

// None when `bytes` match the fixture ":/golden/<name>.hex"; otherwise what differs, with the
// lines around the first difference. With TAVRILO_WRITE_GOLDEN set, writes the fixture instead.
std::optional<QString> mismatch(const QString &name, const QByteArray &bytes);

} // namespace golden
