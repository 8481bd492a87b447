/*
 * Builds a free line's title, dropping a variant name that adds nothing.
 */
#include "domain/pricing/quote.h"

using namespace Qt::StringLiterals;

QString FreeLine::titleOf(const QString &name, const QString &variantName) {
    if (variantName.isEmpty() || variantName == u"Regular") return name;
    return name + u" · "_s + variantName;
}
