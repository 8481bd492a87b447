#pragma once

// Writes of money sent to the service whose outcome is not known yet: each is kept under what it
// is for (a supplier's payments, a rider's count) with its key and body from before it goes until
// its outcome is learnt (the record, or a refusal). A write that got no answer, or one that did not
// hold the record, is then still here when a sheet or screen is opened again, also after the till
// was stopped or restarted, and goes again as it was under the same key, which the service takes
// once, instead of as a second write. Kept in the till's database with the service reads of the
// company the till works for.

#include "core/registry.h"
#include "data/db/offline_store.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

class UnknownOutcomes {
public:
    struct Write {
        QString clientUuid;
        // As sent, without its key.
        nlohmann::ordered_json body;
        bool operator==(const Write &) const = default;
    };

    // `store` must outlive it.
    explicit UnknownOutcomes(OfflineStore &store);

    // What a supplier's payment and a rider's count are kept under. A reset counts them as not
    // sent, since it would throw their keys away.
    static QString supplierPayment(std::int64_t supplierId);
    static QString riderCount(std::int64_t riderId);
    static inline const QString supplierPayments = QStringLiteral("suppliers/");
    static inline const QString riderCounts = QStringLiteral("dispatch/settlements/");
    // A new sale charged at the pay sheet is kept under its own key, never under what it holds:
    // the next customer's same order is another sale.
    static QString sale(const QString &clientUuid);
    static inline const QString sales = QStringLiteral("sales/");
    // The key of the stored row of `what`.
    static QString keyOf(const QString &what);

    QCoro::Task<std::optional<Write>> find(QString what);
    // Every write kept under what starts with `prefix`.
    QCoro::Task<std::vector<Write>> allUnder(QString prefix);
    // Replaces what was kept under `what`.
    QCoro::Task<> keep(QString what, Write write);
    QCoro::Task<> forget(QString what);

private:
    OfflineStore &m_store;
};

inline const Provider<UnknownOutcomes> unknownOutcomesProvider{
    "unknownOutcomes",
    [](Registry &r) { return std::make_unique<UnknownOutcomes>(r.read(offlineStoreProvider)); }};
