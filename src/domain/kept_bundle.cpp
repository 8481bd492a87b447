#include "domain/kept_bundle.h"

#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/terminal_notifier.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <optional>

namespace {
Q_LOGGING_CATEGORY(lcKeptBundle, "tavrilo.bundle")
} // namespace

KeptBundle::KeptBundle(TerminalNotifier &terminal, OfflineStore &store, TrustedClock &clock, QObject *parent)
    : QObject(parent), m_terminal(terminal), m_store(store), m_clock(clock) {
    connect(&m_terminal, &TerminalNotifier::terminalChanged, this, [this] { auto reading = load(); });
    auto reading = load();
}

QCoro::Task<> KeptBundle::load() {
    QPointer self(this);
    const LatestAnswer::Ticket ticket = m_loads.ask();
    const std::optional<TerminalInfo> terminal = m_terminal.terminal();
    std::shared_ptr<const CachedMenuBundle> next;
    if (terminal) {
        try {
            auto reading = m_store.bundleFor(terminal->branchId);
            std::optional<CachedBundle> kept = co_await reading;
            if (!self) co_return;
            if (kept)
                next = std::make_shared<const CachedMenuBundle>(
                    CachedMenuBundle{.data = kept->takePayload(),
                                     .isStale = kept->isStaleAt(m_clock.now()),
                                     .fromCache = true});
        } catch (const std::exception &error) {
            // Only a stand-in is missing: the shop's settings read as their defaults until the
            // bundle arrives. A database that cannot be read stops the boot at its own step.
            if (self) qCWarning(lcKeptBundle) << "the kept menu bundle could not be read:" << error.what();
            co_return;
        }
    }
    // A later read, started for a newer terminal record, holds the right branch.
    if (!m_loads.isLatest(ticket) || next == m_value) co_return;
    m_value = std::move(next);
    emit changed();
}

std::unique_ptr<KeptBundle> buildKeptBundle(Registry &registry) {
    return std::make_unique<KeptBundle>(registry.read(terminalProvider), registry.read(offlineStoreProvider),
                                        registry.read(trustedClockProvider));
}
