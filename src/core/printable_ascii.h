#pragma once

// Text as a thermal printer without a code page takes it: printable ASCII (32 to 126), one byte per
// character. Typographic dashes, quotes, the ellipsis, the multiplication sign, one half, the rupee,
// euro and pound signs and the no-break space always become their ASCII forms.

#include <QString>
#include <QStringView>

enum class OtherLetters {
    // Every other character outside 32..126 is left out, accented letters included: the till's own
    // printer text.
    dropped,
    // A letter with an accent prints as its plain letter ("ñ" n, "É" E), the Latin letters written
    // without one as the letters they stand for ("ß" ss, "æ" ae, "ø" o), ligatures and fractions as
    // what they are written with; the rest is left out: the local service's printouts.
    spelledPlain,
};

QString printableAscii(QStringView text, OtherLetters letters);
