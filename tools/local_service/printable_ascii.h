#pragma once

// Text as a thermal printer without a code page takes it: printable ASCII (32 to 126), one byte per
// character. The service's printouts keep every letter of a name by printing an accented letter as
// its plain letter; the till's own printer text keeps its own rule (EscPos::printable).

#include <QString>
#include <QStringView>

// Typographic dashes, quotes, the ellipsis, the multiplication sign, fractions and a few currency
// signs become their ASCII forms; a letter with an accent becomes its plain letter ("ñ" n, "É" E)
// and the Latin letters written without one become the letters they stand for ("ß" ss, "æ" ae,
// "ø" o); every other character outside 32..126 (other scripts, emoji, control characters) is
// dropped.
QString printableAscii(QStringView text);
