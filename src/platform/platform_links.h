#pragma once

// Opening links outside the till, and whether the till came from an application store. This
// platform has no store: `installedFromStore` is false and `openStoreUpdates` starts nothing, so
// callers show their fallback (a notice or the update details).

#include <QString>

#include <qcoro/qcorotask.h>

// Worked out on first use and kept for the life of the process (it survives registry restarts).
bool installedFromStore();

// Starts the browser on an "https" link with a host. Text that is not a clean link (white space,
// control characters, a user name or password in it) starts nothing. Never throws: every failure
// is false.
QCoro::Task<bool> openInBrowser(QString url);

// The store's downloads-and-updates page; false here, as there is no store.
QCoro::Task<bool> openStoreUpdates();
