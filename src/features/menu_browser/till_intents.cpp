/*
 * Broadcasts till intents until the registry is disposed, after which sends are dropped; the
 * dispose hook holds the object weakly.
 */
#include "features/menu_browser/till_intents.h"

#include <QPointer>

void TillIntents::send(TillIntent sent) {
    if (!m_closed) emit intent(sent);
}

std::unique_ptr<TillIntents> buildTillIntents(Registry &registry) {
    auto intents = std::make_unique<TillIntents>();
    registry.onDispose([held = QPointer<TillIntents>(intents.get())] {
        if (held) held->dispose();
    });
    return intents;
}
