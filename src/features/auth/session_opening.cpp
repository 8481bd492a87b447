#include "features/auth/session_opening.h"

#include "core/app_state.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"

void openSession(Registry &registry, const Session &session) {
    registry.set(cashierNameProvider, std::optional<QString>(session.userName));
    registry.set(sessionProvider, std::optional<Session>(session));
    registry.set(sessionRefusedProvider, false);
    // A rider's phone sells nothing: it needs neither the menu nor the till's record.
    if (session.isRider()) return;

    refreshMenu(registry);
    // A waiter's phone takes orders from the menu but keeps no drawer and sends no till sales.
    if (session.isWaiter()) return;

    // Started and let go: the notifier belongs to the registry and drops a result it outlived.
    // The outbox hears the new session itself and sends up what the till holds.
    auto loading = registry.read(terminalProvider).load();
}
