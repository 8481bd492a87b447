#pragma once

// The service's own printed slip of a drawer: a short ESC/POS page of the drawer's figures, laid out
// here rather than by the till, so that a till trying it against this service prints the service's
// rendering (its last line says so) and falls back to its own only when this one cannot be had.

#include "local_service/service_state.h"

#include <QByteArray>
#include <QString>

namespace local_service {

// `figures` are the drawer's figures as the service gives them; `paper` is the printer's paper word:
// 32 characters a line for "58mm", 80 for "a4", else 48.
QByteArray drawerSlipBytes(const ShiftRecord &shift, const Json &figures, const QString &branchName,
                           const QString &paper, bool cut);

} // namespace local_service
