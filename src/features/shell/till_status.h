#pragma once

// The words the till's top bar, status strip and compact cart strip show for the state they read.
// Pure: each answers from its arguments alone, so the frames that show them stay views.

#include "domain/terminal_info.h"
#include "features/auth/session.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace till_status {

// A session opened offline stays offline whatever the link says; otherwise (and with nobody
// signed in) the link decides.
bool isOffline(const std::optional<Session> &session, bool linkOnline);

// The top bar's first line: who is signed in, else the product's name.
QString title(const std::optional<Session> &session);
// The top bar's second line: role, branch and till, those present, in capitals; empty without a
// session.
QString roleLine(const std::optional<Session> &session, const std::optional<TerminalInfo> &terminal);
// The status strip's identity cell: till, user and role, those present, in capitals.
QString identity(const std::optional<Session> &session, const std::optional<TerminalInfo> &terminal);

// "3 SALES WAITING TO SYNC"; empty when nothing waits.
QString waitingToSync(int count);
// The drawer cell for an open drawer with this opening float.
QString drawerOpen(double openingFloat);
inline const QString noDrawer = QStringLiteral("NO DRAWER — TAP TO OPEN");

// The caption over the compact cart strip's total.
QString cartCaption(std::int64_t itemCount);

// The question asked before signing out over an unpaid order.
inline const QString leaveOrderTitle = QStringLiteral("Leave this order?");
QString leaveOrderText(std::int64_t itemCount);

} // namespace till_status
