/*
 * Labels a free offer without doubling the word: "Free tea" stays, "Tea" gains the prefix.
 */
#include "features/printing/free_label.h"

using namespace Qt::StringLiterals;

QString freeLabel(QStringView name) {
    const QString trimmed = name.trimmed().toString();
    if (trimmed.isEmpty()) return u"Free"_s;
    if (trimmed.startsWith(u"free"_s, Qt::CaseInsensitive)) return trimmed;
    return u"Free \u00b7 "_s + trimmed;
}
