#pragma once

// The byte stream of an ESC/POS thermal printer, built for one document. The printer is known
// only by its characters per line; text goes out as plain ASCII, one byte per character, each line
// ended by a bare line feed. Nothing here fails: what the printer cannot print is dropped, numbers
// out of range are clamped or give nothing.

#include <QByteArray>
#include <QString>
#include <QStringView>

class EscPos {
public:
    explicit EscPos(int columns) : m_columns(columns) {}

    // Characters per line for a paper word: 32 for "58mm", 80 for "a4", 48 for any other.
    static int columnsFor(QStringView paper);

    EscPos &init();
    // "center" and "right"; any other word aligns left.
    EscPos &align(QStringView alignment);
    EscPos &bold(bool on = true);
    // Double width and height; while on, every layout below works in half the columns.
    EscPos &big(bool on = true);
    // Clamped into 0..255 lines.
    EscPos &feed(int lines = 1);
    // Feeds three lines first, so the cut falls below the last printed line.
    EscPos &cut();
    // The end of a printout: the cut, or four lines fed to tear it off where the paper is not cut.
    EscPos &finish(bool cutPaper);
    // The cash-drawer kick.
    EscPos &drawer();
    EscPos &line(QStringView text = {});
    EscPos &rule(QChar character = u'-');
    // The left text at the margin, the right text ending at the right margin; the right text is
    // never shortened, the left one is, with a point, when both do not fit.
    EscPos &pair(QStringView left, QStringView right);
    // A right-aligned label column and a right-aligned amount column.
    EscPos &total(QStringView label, QStringView amount);
    // Quantity, word-wrapped name and amount; the quantity and amount on the first line only.
    EscPos &row(QStringView quantity, QStringView name, QStringView amount);
    EscPos &wrapped(QStringView text, int indent = 0);
    // A solid band three dots high; a rule of "=" when narrower than 8 dots.
    EscPos &bar(int widthDots);
    // The GS v 0 raster command, in bands of at most 256 rows. `image` is rows from the top,
    // width / 8 bytes each, the leftmost dot in the most significant bit, a set bit black.
    EscPos &raster(int widthDots, int heightRows, const QByteArray &image);

    // Usable characters per line now: the columns, halved under `big`, but never below 8.
    int width() const;
    // Everything appended so far; the builder stays usable.
    QByteArray bytes() const { return m_out; }

    // Printable ASCII only: typographic dashes, quotes, the ellipsis and a few signs become their
    // ASCII forms; every other character outside 32..126 is dropped.
    static QString printable(QStringView text);
    // Line breaks where the text must wrap: at the last space that fits, or hard inside a word
    // longer than the width. A width below 1 changes nothing.
    static QString wordwrap(QStringView text, int width);

private:
    EscPos &append(std::initializer_list<unsigned char> bytes);
    // `text` is printable already.
    EscPos &printed(const QString &text);
    // 9 below 40 characters per line, else 11; wider when the amount is.
    int amountColumn(qsizetype amountLength) const;

    int m_columns;
    int m_sizeDivisor = 1;
    QByteArray m_out;
};
