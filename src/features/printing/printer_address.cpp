#include "features/printing/printer_address.h"

#include <QHostAddress>

namespace printer_address {

namespace {

bool isLabel(QStringView label) {
    if (label.isEmpty() || label.size() > 63) return false;
    if (label.front() == u'-' || label.back() == u'-') return false;
    for (const QChar c : label)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-'))
            return false;
    return true;
}

bool allDigits(QStringView label) {
    for (const QChar c : label)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

bool isHost(QStringView text) {
    if (text.isEmpty()) return false;
    // The address parser reads past blanks inside; a printer's address has none.
    for (const QChar c : text)
        if (c.isSpace()) return false;
    if (QHostAddress address; address.setAddress(text.toString())) return true;
    // One trailing dot names the same host.
    const QStringView name = text.endsWith(u'.') ? text.chopped(1) : text;
    if (name.isEmpty() || name.size() > 253) return false;
    const auto labels = name.split(u'.');
    for (const QStringView label : labels)
        if (!isLabel(label)) return false;
    // "192.168.1.300" is a mistyped address, not a name: no top-level name is all digits.
    return !allDigits(labels.back());
}

std::int64_t portOf(QStringView text) {
    bool ok = false;
    const qlonglong port = text.toLongLong(&ok);
    return ok && port >= 1 && port <= 65535 ? std::int64_t(port) : 9100;
}

} // namespace printer_address
