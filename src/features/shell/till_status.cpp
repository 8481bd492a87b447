/*
 * Builds display texts from values passed in, keeping no state. The role and identity lines share
 * joined(), which leaves out what is missing, while the count texts choose between singular and
 * plural and treat zero or less as nothing to report.
 */
#include "features/shell/till_status.h"

#include "core/money.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
// Absent and empty parts are skipped before joining, so no separator is left dangling: "Cashier",
// no branch and "Till 2" give "CASHIER · TILL 2".
QString joined(std::initializer_list<std::optional<QString>> parts) {
    QStringList present;
    for (const auto &part : parts)
        if (part && !part->isEmpty()) present.append(*part);
    return present.join(u" · "_s).toUpper();
}

std::optional<QString> terminalName(const std::optional<TerminalInfo> &terminal) {
    return terminal ? std::optional(terminal->name) : std::nullopt;
}
} // namespace

namespace till_status {

bool isOffline(const std::optional<Session> &session, bool linkOnline) {
    if (session && session->isOffline) return true;
    return !linkOnline;
}

QString title(const std::optional<Session> &session) { return session ? session->userName : u"Tavrilo"_s; }

QString roleLine(const std::optional<Session> &session, const std::optional<TerminalInfo> &terminal) {
    if (!session) return {};
    return joined({session->roleLabel, session->branchName, terminalName(terminal)});
}

QString identity(const std::optional<Session> &session, const std::optional<TerminalInfo> &terminal) {
    // With nobody signed in the till's name can still be shown, unlike in roleLine().
    if (!session) return joined({terminalName(terminal)});
    return joined({terminalName(terminal), session->userName, session->roleLabel});
}

QString waitingToSync(int count) {
    // A count of 1 gives "1 SALE WAITING TO SYNC"; zero or below gives an empty text.
    if (count <= 0) return {};
    return QString::number(count) + (count == 1 ? u" SALE"_s : u" SALES"_s) + u" WAITING TO SYNC"_s;
}

QString drawerOpen(double openingFloat) {
    return u"DRAWER OPEN · FLOAT "_s + Money::format(openingFloat, u"");
}

QString cartCaption(std::int64_t itemCount) {
    // A count of 1 gives "1 ITEM · TAP TO OPEN", 2 gives "2 ITEMS · TAP TO OPEN".
    if (itemCount <= 0) return u"NOTHING ON THIS ORDER YET"_s;
    return QString::number(itemCount) + (itemCount == 1 ? u" ITEM"_s : u" ITEMS"_s) + u" · TAP TO OPEN"_s;
}

QString leaveOrderText(std::int64_t itemCount) {
    return QString::number(itemCount) + u" item(s) have not been paid for. Signing out clears them."_s;
}

} // namespace till_status
