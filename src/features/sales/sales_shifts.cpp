/*
 * Works out a day's drawers from the orders themselves and turns them into the picker's labels,
 * the note for the whole day and the date limits. salesShiftsOf builds the sorted list, and
 * salesShiftLabel and salesWholeDayNote take such a list as it is. Nothing is kept between calls,
 * so each answer depends on its arguments alone.
 */
#include "features/sales/sales_shifts.h"

#include "core/date_time.h"
#include "features/printing/document_values.h"

#include <QStringList>

#include <algorithm>

namespace dv = document_values;

QString SalesShift::clock() const { return opened ? salesClockText(*opened) : QString(); }

QString SalesShift::shortLabel() const {
    return openNow ? QStringLiteral("This shift") : QStringLiteral("Shift from ") + clock();
}

QString SalesShift::title() const {
    QStringList parts;
    if (const QString at = clock(); !at.isEmpty()) parts.append(QStringLiteral("Opened ") + at);
    if (openerName && !openerName->isEmpty()) parts.append(*openerName);
    return parts.join(QStringLiteral(" · "));
}

std::vector<SalesShift> salesShiftsOf(const SalesShiftsInput &input) {
    std::vector<SalesShift> shifts;
    // Looks only at what has been collected so far, so the first order that names a drawer fixes
    // its opening and opener, and later orders of that drawer are passed over.
    const auto known = [&](std::int64_t id) {
        return std::ranges::any_of(shifts, [id](const SalesShift &s) { return s.serverId == id; });
    };
    if (input.daySales) {
        for (const SalesJson &order : *input.daySales) {
            const SalesJson &shift = dv::at(order, "shift");
            if (!shift.is_object()) continue;
            const SalesJson &id = dv::at(shift, "id");
            if (!id.is_number()) continue;
            const auto serverId = salesIdOf(id);
            if (!serverId || known(*serverId)) continue;
            SalesShift made{.serverId = *serverId};
            const SalesJson &openedAt = dv::at(shift, "opened_at");
            // An opening that is missing or cannot be parsed leaves the time unset, but the drawer
            // is still listed.
            if (openedAt.is_string())
                if (const auto instant = parseIsoToUtc(QString::fromStdString(openedAt.get<std::string>())))
                    made.opened = LocalTime::fromUtc(*instant).toQDateTime();
            const SalesJson &openedBy = dv::at(shift, "opened_by");
            if (openedBy.is_string()) made.openerName = QString::fromStdString(openedBy.get<std::string>());
            made.openNow = dv::isTrue(dv::at(shift, "is_open"));
            shifts.push_back(std::move(made));
        }
    }
    // Comes after the orders so that a drawer they already named keeps its opener, which the entry
    // made here lacks. Two missing dates also compare equal, so the drawer is added then too.
    if (input.current && input.current->serverId && input.pickedDay == input.businessDate &&
        !known(*input.current->serverId)) {
        const StoredDateTime &openedAt = input.current->openedAt;
        const LocalTime local = openedAt.local().value_or(LocalTime::fromUtc(openedAt.instant()));
        shifts.push_back(
            {.serverId = *input.current->serverId, .opened = local.toQDateTime(), .openNow = true});
    }
    // Two drawers without a time count as equal, and the stable sort keeps them in the order they
    // were found. Openings of 14:00, none and 9:05 come out as none, 9:05, 14:00. The times are
    // dereferenced only once both are known to be there.
    std::ranges::stable_sort(shifts, [](const SalesShift &a, const SalesShift &b) {
        if (!a.opened || !b.opened) return !a.opened && b.opened;
        return *a.opened < *b.opened;
    });
    return shifts;
}

QString salesShiftLabel(const std::vector<SalesShift> &shifts, std::optional<std::int64_t> picked) {
    if (!picked) return QStringLiteral("Whole day");
    for (const SalesShift &shift : shifts)
        if (shift.serverId == *picked) return shift.shortLabel();
    return QStringLiteral("Shift");
}

QString salesWholeDayNote(const std::vector<SalesShift> &shifts) {
    if (shifts.empty()) return {};
    if (shifts.size() == 1)
        return QStringLiteral("This day had one shift. Pick it at the top to see its takings.");
    return QStringLiteral(
        "The whole day spans several drawers, so there is no one set of figures for it. Pick "
        "a shift at the top to see its takings.");
}

SalesDateBounds salesDateBounds(const std::optional<QString> &businessDate,
                                const std::optional<QString> &pickedDay, QDate today) {
    // An unreadable date text gives an invalid QDate, so it falls back just as a missing one does.
    // A business date of 2024-03-05 gives 2023-03-06 as the earliest day, because the 365 days
    // include 29 February.
    QDate base = businessDate ? salesDateOf(*businessDate) : QDate();
    if (!base.isValid()) base = today;
    QDate shown = pickedDay ? salesDateOf(*pickedDay) : QDate();
    if (!shown.isValid()) shown = base;
    return {.earliest = base.addDays(-365), .latest = base, .shown = shown};
}
