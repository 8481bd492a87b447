#pragma once

// The key of a record made on the till before the service knows it (a drawer, a sale, a cash
// movement, an expense): the service uses it to recognise a record sent twice.

#include <QString>

// A new random version-4 UUID from the system's secure random source, as lower-case hexadecimal
// text 8-4-4-4-12, with "4" as the version digit and "a" as the variant digit.
QString newUuid();
