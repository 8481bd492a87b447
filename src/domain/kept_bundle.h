#pragma once

// The menu bundle this till kept for its terminal's branch the last time it fetched one. Until the
// bundle of this start has arrived, the shop's settings are read from it: a shop that requires a
// drawer must not read as one that does not just because the service has not answered yet.
//
// It is read again on every terminal record published (the branch may have changed); the boot
// awaits `load` among its loading steps and after pairing, so its decisions already see it.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "domain/menu_bundle.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

class OfflineStore;
class TerminalNotifier;
class TrustedClock;

class KeptBundle : public QObject {
    Q_OBJECT
public:
    // Reads at once and on every terminal record published. All three outlive it.
    KeptBundle(TerminalNotifier &terminal, OfflineStore &store, TrustedClock &clock,
               QObject *parent = nullptr);

    // The kept bundle of the terminal's branch, marked as coming from the store; null without a
    // terminal, before the first read has finished, or when none is kept.
    std::shared_ptr<const CachedMenuBundle> value() const { return m_value; }

    // Reads it again for the terminal's branch. Only the latest read started changes the value; a
    // read that fails leaves the value as it was.
    QCoro::Task<> load();

signals:
    void changed();

private:
    TerminalNotifier &m_terminal;
    OfflineStore &m_store;
    TrustedClock &m_clock;
    std::shared_ptr<const CachedMenuBundle> m_value;
    LatestAnswer m_loads;
};

std::unique_ptr<KeptBundle> buildKeptBundle(Registry &registry);
inline const Provider<KeptBundle> keptBundleProvider{"keptBundle", buildKeptBundle};
