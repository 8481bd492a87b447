#pragma once

// The few ESC/POS commands the local service's pages use. Every command carries its length, since
// several end in a zero byte that a C string would cut off.

#include "core/printable_ascii.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>

namespace local_service::escpos {

inline QByteArray command(std::initializer_list<unsigned char> bytes) {
    QByteArray out;
    out.reserve(qsizetype(bytes.size()));
    for (const unsigned char b : bytes)
        out.append(char(b));
    return out;
}

inline QByteArray reset() { return command({0x1b, 0x40}); }
inline QByteArray bold(bool on) { return command({0x1b, 0x45, static_cast<unsigned char>(on ? 1 : 0)}); }
// 0 left, 1 centre, 2 right.
inline QByteArray align(unsigned char where) { return command({0x1b, 0x61, where}); }
inline QByteArray feed(unsigned char lines) { return command({0x1b, 0x64, lines}); }
// A partial cut after feeding past the cutter.
inline QByteArray feedAndCut() { return command({0x1b, 0x64, 0x03, 0x1d, 0x56, 0x42, 0x00}); }

// A text as a printer without a code page takes it (printableAscii), one byte per character.
inline QByteArray ascii(const QString &text) {
    return printableAscii(text, OtherLetters::spelledPlain).toLatin1();
}

} // namespace local_service::escpos
