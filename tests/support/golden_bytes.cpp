/*
 * Turns the raw bytes of a print job into a readable listing and back, and compares a job with a
 * stored listing. Known printer commands become hex with their meaning, printable lines become
 * quoted text, and whatever else remains is listed byte by byte. The comparison also turns the
 * stored listing back into bytes, so a fixture has to stand for exactly the bytes printed.
 */
#include "support/golden_bytes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace golden {

namespace {

QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// A command and its meaning, the meaning lined up after the hex.
QString command(const QByteArray &bytes, const QString &meaning) {
    // The longest command shown is the raster head of 8 bytes, 23 characters in hex, so 26 leaves
    // a gap before the mark.
    return hex(bytes).leftJustified(26) + u"# "_s + meaning;
}

QString onOff(unsigned char n) { return n ? u"on"_s : u"off"_s; }

// The known command at `i` and its length; 0 when there is none.
qsizetype commandAt(const QByteArray &b, qsizetype i, QStringList &out) {
    // Past the end this gives 0x100, which equals no byte and fails the upper bounds below, so a
    // command cut off at the end is not taken for a whole one.
    const auto at = [&](qsizetype k) { return i + k < b.size() ? (unsigned char)b[i + k] : 0x100; };
    const auto take = [&](qsizetype length, const QString &meaning) {
        out.append(command(b.mid(i, length), meaning));
        return length;
    };
    if (at(0) == 0x1B) {
        if (at(1) == 0x40) return take(2, u"init"_s);
        if (at(1) == 0x61 && at(2) <= 2)
            return take(3, u"align "_s + QStringList{u"left"_s, u"center"_s, u"right"_s}[at(2)]);
        if (at(1) == 0x45 && at(2) <= 1) return take(3, u"bold "_s + onOff(at(2)));
        if (at(1) == 0x64 && at(2) <= 0xFF) return take(3, u"feed "_s + QString::number(at(2)));
        if (at(1) == 0x70 && at(2) == 0x00 && at(3) == 0x19 && at(4) == 0xFA)
            return take(5, u"drawer kick"_s);
    }
    if (at(0) == 0x1D) {
        if (at(1) == 0x21 && (at(2) == 0x11 || at(2) == 0x00)) return take(3, u"big "_s + onOff(at(2)));
        if (at(1) == 0x56 && at(2) == 0x42 && at(3) == 0x00) return take(4, u"cut"_s);
        if (at(1) == 0x76 && at(2) == 0x30 && at(3) == 0x00 && at(7) <= 0xFF) {
            // Width in bytes and height in dots, low byte first: 30 00 18 00 gives 48 bytes, or
            // 384 dots, by 24 rows, so 1152 bytes of dots follow, listed 24 to a line.
            const int k = at(4) + 256 * at(5);
            const int h = at(6) + 256 * at(7);
            out.append(command(b.mid(i, 8), u"raster "_s + QString::number(k * 8) + u" x "_s +
                                                QString::number(h) + u" dots"_s));
            const QByteArray dots = b.mid(i + 8, qsizetype(k) * h);
            for (qsizetype d = 0; d < dots.size(); d += 24)
                out.append(hex(dots.mid(d, 24)));
            // Counts the dots really there, since mid() stops at the end of the data when the
            // image is cut short.
            return 8 + dots.size();
        }
    }
    return 0;
}

} // namespace

QString listing(const QByteArray &bytes) {
    QStringList out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (const qsizetype length = commandAt(bytes, i, out)) {
            i += length;
            continue;
        }
        // Only a run of printable ASCII up to a line feed counts as text. A lone line feed gives
        // an empty pair of quotes; text with no line feed after it is listed one byte at a time.
        const qsizetype end = bytes.indexOf('\n', i);
        bool text = end >= 0;
        for (qsizetype k = i; text && k < end; ++k)
            text = bytes[k] >= 0x20 && bytes[k] <= 0x7E;
        if (text) {
            out.append(u'"' + QString::fromLatin1(bytes.mid(i, end - i)) + u'"');
            i = end + 1;
        } else {
            out.append(command(bytes.mid(i, 1), u"?"_s));
            ++i;
        }
    }
    return out.join(u'\n') + u'\n';
}

QByteArray bytesOf(const QString &listing) {
    QByteArray out;
    for (const QString &line : listing.split(u'\n')) {
        if (line.startsWith(u'"')) {
            // Cut at the last quote, so quotes inside the text survive, and the line feed that the
            // listing left out is put back.
            out += line.mid(1, line.lastIndexOf(u'"') - 1).toLatin1() + '\n';
            continue;
        }
        // The meaning has to go before decoding, because fromHex() skips only what is not a hex
        // digit and would read the letters of "feed" as bytes.
        const QString hexPart = line.section(u'#', 0, 0);
        out += QByteArray::fromHex(hexPart.toLatin1());
    }
    return out;
}

std::optional<QString> mismatch(const QString &name, const QByteArray &bytes) {
    const QString actual = listing(bytes);
    // With the variable set nothing is compared: the listing is written to that folder, and null
    // then means it was saved.
    if (const QByteArray folder = qgetenv("TAVRILO_WRITE_GOLDEN"); !folder.isEmpty()) {
        QSaveFile file(QDir(QString::fromLocal8Bit(folder)).filePath(name + u".hex"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(actual.toLatin1()) < 0 || !file.commit())
            return u"could not write the fixture "_s + file.fileName();
        return std::nullopt;
    }
    QFile file(u":/golden/"_s + name + u".hex"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"no fixture "_s + name + u".hex; write it with TAVRILO_WRITE_GOLDEN (see golden_bytes.h)"_s;
    const QString expected = QString::fromLatin1(file.readAll());
    if (expected == actual && bytesOf(expected) == bytes) return std::nullopt;

    const QStringList want = expected.split(u'\n');
    const QStringList got = actual.split(u'\n');
    qsizetype first = 0;
    while (first < want.size() && first < got.size() && want[first] == got[first])
        ++first;
    QStringList report{name + u".hex differs from line "_s + QString::number(first + 1) + u':'};
    for (qsizetype k = std::max<qsizetype>(first - 3, 0); k < first; ++k)
        report.append(u"   "_s + want[k]);
    for (qsizetype k = first; k < std::min(first + 6, want.size()); ++k)
        report.append(u" - "_s + want[k]);
    for (qsizetype k = first; k < std::min(first + 6, got.size()); ++k)
        report.append(u" + "_s + got[k]);
    return report.join(u'\n');
}

} // namespace golden
