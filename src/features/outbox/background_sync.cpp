/*
 * Both calls finish at once and do nothing.
 */
#include "features/outbox/background_sync.h"

QCoro::Task<> NoBackgroundSync::schedule() { co_return; }

QCoro::Task<> NoBackgroundSync::cancel() { co_return; }
