#pragma once

// The drawers the sales screen's drawer picker offers and the labels it gives them, and the days
// its date picker allows.

#include "data/db/drawer_tables.h"
#include "features/sales/sales_texts.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct SalesShift {
    std::int64_t serverId = 0;
    // Local time.
    std::optional<QDateTime> opened{};
    std::optional<QString> openerName{};
    bool openNow = false;

    // The opening clock ("9:05 AM"); empty without an opening time.
    QString clock() const;
    // "This shift", or "Shift from 9:05 AM".
    QString shortLabel() const;
    // "Opened 9:05 AM · Asha"; either part alone, or empty.
    QString title() const;

    bool operator==(const SalesShift &) const = default;
};

struct SalesShiftsInput {
    // The day's orders as read; none when not read.
    const std::vector<SalesJson> *daySales = nullptr;
    std::optional<LocalShift> current{};
    std::optional<QString> pickedDay{};
    std::optional<QString> businessDate{};
};

// The drawers named by the day's orders (the first order of each tells its opening and opener),
// then the current drawer when it is known to the service and the picked day is the business
// date; earliest opening first, a drawer without one before all.
std::vector<SalesShift> salesShiftsOf(const SalesShiftsInput &input);
// "Whole day" without a drawer; the drawer's short label; "Shift" when it is not in the list.
QString salesShiftLabel(const std::vector<SalesShift> &shifts, std::optional<std::int64_t> picked);
// Why the whole day shows no figures, true of the drawers the day had: several, one, or none to
// pick (empty).
QString salesWholeDayNote(const std::vector<SalesShift> &shifts);

struct SalesDateBounds {
    QDate earliest;
    QDate latest;
    QDate shown;
};
// The business date is the latest day (today when it is missing or unreadable) and 365 days
// before it the earliest; the picked day shows first, else the latest.
SalesDateBounds salesDateBounds(const std::optional<QString> &businessDate,
                                const std::optional<QString> &pickedDay, QDate today);
