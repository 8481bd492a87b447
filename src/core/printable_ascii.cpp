#include "core/printable_ascii.h"

namespace {

// The signs whose ASCII form every printout uses.
QStringView signFor(char32_t c) {
    switch (c) {
    case 0x2014: // em dash
    case 0x2013: // en dash
    case 0x2212: // minus sign
    case 0x00B7: // middle dot
        return u"-";
    case 0x2019:
    case 0x2018:
        return u"'";
    case 0x201C:
    case 0x201D:
        return u"\"";
    case 0x2026:
        return u"...";
    case 0x00D7:
        return u"x";
    case 0x00BD:
        return u"1/2";
    case 0x20A8:
        return u"Rs";
    case 0x20AC:
        return u"EUR";
    case 0x00A3:
        return u"GBP";
    case 0x00A0:
        return u" ";
    default:
        return {};
    }
}

// The letters whose plain form is not what taking their accents off leaves.
QStringView letterFor(char32_t c) {
    switch (c) {
    case 0x2044: // fraction slash, which the other fractions break down to
        return u"/";
    case 0x00DF:
        return u"ss";
    case 0x00E6:
        return u"ae";
    case 0x00C6:
        return u"AE";
    case 0x0153:
        return u"oe";
    case 0x0152:
        return u"OE";
    case 0x00F8:
        return u"o";
    case 0x00D8:
        return u"O";
    case 0x0142:
        return u"l";
    case 0x0141:
        return u"L";
    case 0x0111:
    case 0x00F0:
        return u"d";
    case 0x0110:
    case 0x00D0:
        return u"D";
    case 0x00FE:
        return u"th";
    case 0x00DE:
        return u"TH";
    case 0x0131:
        return u"i";
    default:
        return {};
    }
}

QStringView asciiFor(char32_t c) {
    const QStringView sign = signFor(c);
    return sign.isEmpty() ? letterFor(c) : sign;
}

bool isPrintable(char32_t c) { return c >= 32 && c <= 126; }

} // namespace

QString printableAscii(QStringView text, OtherLetters letters) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (isPrintable(c)) {
            out.append(QChar(char16_t(c)));
            continue;
        }
        if (letters == OtherLetters::dropped) {
            out.append(signFor(c));
            continue;
        }
        if (const QStringView form = asciiFor(c); !form.isEmpty()) {
            out.append(form);
            continue;
        }
        // The compatibility decomposition splits an accented letter into its letter and the marks,
        // which are dropped, and a ligature or fraction into what it is written with.
        for (const QChar part : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD)) {
            const char32_t p = part.unicode();
            if (isPrintable(p))
                out.append(part);
            else if (const QStringView form = asciiFor(p); !form.isEmpty())
                out.append(form);
        }
    }
    return out;
}
