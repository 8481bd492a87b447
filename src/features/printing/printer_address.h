#pragma once

// What the printer form accepts as a network printer's address and port. A scheme, a path or a
// port typed into the address field would reach the printer's socket as a host it cannot find, so
// only a bare host name or IP literal counts as an address.

#include <QString>
#include <QStringView>

#include <cstdint>

namespace printer_address {

// An IPv4 or IPv6 literal, or a host name of letters, digits and hyphens in dotted labels; the
// text is taken as it stands (the caller trims it).
bool isHost(QStringView text);

// The port of a typed text: a whole number from 1 to 65535, else the printers' usual 9100.
std::int64_t portOf(QStringView text);

} // namespace printer_address
