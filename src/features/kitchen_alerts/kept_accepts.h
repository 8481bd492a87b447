#pragma once

// Call-centre accepts whose outcome this till does not know yet, kept in the till's database from
// before each accept goes until the service's answer (or a read-back) says what became of it. An
// order the service took while the till was stopped no longer waits on the service, so only what
// is kept here tells a started till to ask after it and print its kitchen tickets.

#include "core/registry.h"
#include "core/service_lifetime.h"
#include "data/db/offline_store.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

// The order as its row showed it when the accept went.
struct KeptAccept {
    qint64 orderId = 0;
    QString reference{};
    QString title{};
    QString detail{};
    double total = 0;
    // Taken, and its kitchen tickets (these jobs) handed to the printers: a printer gives no
    // receipt, so a till stopped from here on cannot know whether they came out, and prints them
    // again only when the cashier asks.
    bool printing = false;
    nlohmann::ordered_json jobs = nlohmann::ordered_json::array();

    bool operator==(const KeptAccept &) const = default;
};

class KeptAccepts {
public:
    // `store` must outlive it.
    explicit KeptAccepts(OfflineStore &store);

    // Read from the database once; later calls answer what is held.
    QCoro::Task<QList<KeptAccept>> all();
    // Written before it returns: an accept sent after it is known to the next start.
    QCoro::Task<> keep(KeptAccept accept);
    QCoro::Task<> forget(qint64 orderId);
    // Written before it returns, so it is written before the first ticket goes out.
    QCoro::Task<> printing(qint64 orderId, nlohmann::ordered_json jobs);
    // One accept of an order is sent or asked after at a time, also by a banner that took the
    // place of another meanwhile, so its tickets print once. False when it is already under way.
    bool claim(qint64 orderId);
    void release(qint64 orderId) { m_settling.remove(orderId); }

private:
    QCoro::Task<> loadOnce();
    QCoro::Task<> write();

    OfflineStore &m_store;
    bool m_loaded = false;
    QMap<qint64, KeptAccept> m_accepts;
    QSet<qint64> m_settling;
    // The registry may go while a read or write waits on the database.
    ServiceLifetime m_lifetime{"the kept accepts"};
};

inline const Provider<KeptAccepts> keptAcceptsProvider{
    "keptAccepts", [](Registry &r) { return std::make_unique<KeptAccepts>(r.read(offlineStoreProvider)); }};
