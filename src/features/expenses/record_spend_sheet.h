#pragma once

// Shows the record-expense sheet over the window of `context`; completes when it closes with true
// (an expense sent or held), false ("Cancel") or none (dismissed otherwise, or no window to show it
// on).

#include <QQuickItem>

#include <qcoro/qcorotask.h>

#include <optional>

QCoro::Task<std::optional<bool>> openRecordSpendSheet(QQuickItem *context);
