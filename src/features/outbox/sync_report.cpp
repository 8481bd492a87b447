/*
 * Words a pass's counts, or its stop reason when none is above zero.
 */
#include "features/outbox/sync_report.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString SyncReport::sentence() const {
    // Any settled sale hides `reason`: one sent before a lost link reads "1 sent."
    if (sent < 1 && toCheck < 1 && needManager < 1) return reason.value_or(u"Nothing to send."_s);
    QStringList parts;
    if (sent > 0) parts << QString::number(sent) + u" sent"_s;
    if (toCheck > 0) parts << QString::number(toCheck) + u" to check"_s;
    if (needManager > 0) parts << QString::number(needManager) + u" need a manager"_s;
    return parts.join(u" · "_s) + u'.';
}
