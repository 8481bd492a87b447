/*
 * Collects printer commands and laid-out text lines in one growing byte buffer. Commands go in
 * through append(), text through printed(), and the builder methods return the object itself so
 * calls can be chained in printing order. The text layouts clean their input with printable()
 * before measuring, because dropped or replaced characters change the length. They take their room
 * from width(), which follows the last big() call.
 */
#include "features/printing/esc_pos.h"

#include "core/printable_ascii.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

int EscPos::columnsFor(QStringView paper) {
    if (paper == u"58mm") return 32;
    if (paper == u"a4") return 80;
    return 48;
}

EscPos &EscPos::append(std::initializer_list<unsigned char> bytes) {
    for (unsigned char b : bytes)
        m_out.append(char(b));
    return *this;
}

// Text must be cleaned beforehand: Latin-1 then gives one byte per character, which the column
// arithmetic relies on.
EscPos &EscPos::printed(const QString &text) {
    m_out.append(text.toLatin1());
    m_out.append('\n');
    return *this;
}

EscPos &EscPos::init() { return append({0x1B, 0x40}); }

EscPos &EscPos::align(QStringView alignment) {
    const unsigned char n = alignment == u"center" ? 1 : alignment == u"right" ? 2 : 0;
    return append({0x1B, 0x61, n});
}

EscPos &EscPos::bold(bool on) { return append({0x1B, 0x45, (unsigned char)(on ? 0x01 : 0x00)}); }

EscPos &EscPos::big(bool on) {
    // Changed together with the printer's own size, so layouts that follow match what fits: 48
    // columns become 24 until big(false).
    m_sizeDivisor = on ? 2 : 1;
    return append({0x1D, 0x21, (unsigned char)(on ? 0x11 : 0x00)});
}

// The count travels as a single byte; without the clamp 300 would wrap round to 44.
EscPos &EscPos::feed(int lines) { return append({0x1B, 0x64, (unsigned char)std::clamp(lines, 0, 255)}); }

EscPos &EscPos::cut() {
    feed(3);
    return append({0x1D, 0x56, 0x42, 0x00});
}

EscPos &EscPos::finish(bool cutPaper) { return cutPaper ? cut() : feed(4); }

EscPos &EscPos::drawer() { return append({0x1B, 0x70, 0x00, 0x19, 0xFA}); }

EscPos &EscPos::line(QStringView text) { return printed(printable(text)); }

EscPos &EscPos::rule(QChar character) { return line(QString(width(), character)); }

int EscPos::width() const { return std::max(m_columns / m_sizeDivisor, 8); }

int EscPos::amountColumn(qsizetype amountLength) const {
    return std::max(width() < 40 ? 9 : 11, int(amountLength));
}

EscPos &EscPos::pair(QStringView left, QStringView right) {
    QString l = printable(left);
    const QString r = printable(right);
    const int w = width();
    // Keeps one space between the texts. With 32 columns and a right text of 6, the left one has
    // 25: a longer one is cut to 24 characters and a point. When the right text leaves no room at
    // all, nothing is cut and the line runs over.
    const qsizetype room = w - r.size() - 1;
    if (room > 0 && l.size() > room) {
        l.truncate(room - 1);
        // Spaces at the cut go, so the point follows a letter; the gap computed below takes up the
        // freed columns.
        while (l.endsWith(u' '))
            l.chop(1);
        l.append(u'.');
    }
    const qsizetype gap = std::max<qsizetype>(w - l.size() - r.size(), 1);
    return printed(l + QString(gap, u' ') + r);
}

// With 48 columns and a short amount the label gets 36 and the amount 11, with a space between. A
// label that is too long loses its end; the amount stays whole.
EscPos &EscPos::total(QStringView label, QStringView amount) {
    const QString a = printable(amount);
    const int amountWidth = amountColumn(a.size());
    const int labelWidth = std::max(width() - amountWidth - 1, 8);
    const QString l = printable(label).left(labelWidth);
    return printed(l.rightJustified(labelWidth) + u' ' + a.rightJustified(amountWidth));
}

EscPos &EscPos::row(QStringView quantity, QStringView name, QStringView amount) {
    const QString a = printable(amount);
    const int amountWidth = amountColumn(a.size());
    // The 5 stands for three quantity columns and two separating spaces: at 48 columns, 3 + 1 + 32
    // + 1 + 11.
    const int nameWidth = std::max(width() - amountWidth - 5, 8);
    const QString q = printable(quantity).left(3);
    // Splitting an empty text still gives one entry, so a row without a name prints its quantity
    // and amount.
    const QStringList lines = wordwrap(printable(name), nameWidth).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool first = i == 0;
        QString composed = (first ? q : QString()).rightJustified(3) + u' ' +
                           lines[i].leftJustified(nameWidth) + u' ' +
                           (first ? a : QString()).rightJustified(amountWidth);
        // Drops the padding that continuation lines carry in place of an amount.
        while (composed.endsWith(u' '))
            composed.chop(1);
        printed(composed);
    }
    return *this;
}

EscPos &EscPos::wrapped(QStringView text, int indent) {
    const QString t = printable(text);
    // An indent that uses up the line leaves no room to wrap in, so the text then goes out in one
    // piece.
    const int room = width() - indent;
    const QStringList lines = room < 1 ? QStringList{t} : wordwrap(t, room).split(u'\n');
    const QString margin(std::max(indent, 0), u' ');
    for (const auto &l : lines)
        printed(margin + l);
    return *this;
}

EscPos &EscPos::bar(int widthDots) {
    // Whole bytes of eight dots, rounded down: 576 dots give 72 bytes a row, 216 for the three
    // rows.
    const int n = widthDots / 8;
    if (n < 1) return rule(u'=');
    return raster(n * 8, 3, QByteArray(3 * n, char(0xFF)));
}

EscPos &EscPos::raster(int widthDots, int heightRows, const QByteArray &image) {
    const qint64 k = widthDots / 8;
    if (k < 1 || heightRows < 1 || image.isEmpty()) return *this;
    const qint64 size = image.size();
    // Splits tall images into commands of their own: 600 rows go out as 256, 256 and 88. The sizes
    // are sent low byte first, so a full band is 0 and 1.
    for (qint64 r = 0; r < heightRows; r += 256) {
        const qint64 h = std::min<qint64>(256, heightRows - r);
        append({0x1D, 0x76, 0x30, 0x00, (unsigned char)(k % 256), (unsigned char)(k / 256 % 256),
                (unsigned char)(h % 256), (unsigned char)(h / 256)});
        // Both ends are held to the image's size, so a short image is not read past its end.
        const qint64 from = std::min(r * k, size);
        const qint64 to = std::min(r * k + h * k, size);
        m_out.append(image.constData() + from, to - from);
    }
    return *this;
}

QString EscPos::printable(QStringView text) { return printableAscii(text, OtherLetters::dropped); }

// `start` is where the current line begins and `mark` the last space that still fits. For "ab
// cdef" at width 5, the "e" is one too many, so the line ends at the space and "cdef" starts the
// next. The space at a break is dropped.
QString EscPos::wordwrap(QStringView text, int width) {
    if (width < 1) return text.toString();
    QString out;
    qsizetype start = 0;
    qsizetype mark = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u' ') {
            if (i - start < width) {
                mark = i;
            } else {
                out += text.sliced(start, i - start);
                out += u'\n';
                start = i + 1;
                mark = i;
            }
        } else if (i - start >= width) {
            // No space since the line began means one long word, which is split hard: "abcdefg" at
            // width 3 gives "abc", "def", "g".
            if (mark > start) {
                out += text.sliced(start, mark - start);
                out += u'\n';
                start = mark + 1;
                mark = start;
            } else {
                out += text.sliced(start, i - start);
                out += u'\n';
                start = i;
                mark = i;
            }
        }
    }
    if (start < text.size()) out += text.sliced(start);
    return out;
}
