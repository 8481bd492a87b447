#pragma once

// Daily windows (a campaign's hours, a product's hours) come from the service as clock texts and
// are compared as texts, which orders two-digit times correctly. This brings a bound to the one
// form that compares: "HH:MM:SS".

#include <QString>
#include <QStringView>

#include <optional>

// "09:30" gives "09:30:00", "09:30:15" stays, and a one-digit hour is padded ("9:30" gives
// "09:30:00"); a fraction of a second is dropped. Anything else, blank included, gives none: a
// bound that cannot be compared is treated as no bound rather than as a time.
std::optional<QString> clockTime(QStringView text);
