#pragma once

// This till's list of printers, read from the local database. Everything that prints reads it
// through here; every load, save and removal publishes a fresh copy read back from the database,
// and tells the service client which kitchen paper to lay kitchen tickets out for.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "features/printing/printer_records.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>

class LocalPrinters : public QObject {
    Q_OBJECT
public:
    // The stores must outlive this object; so must `api`, which may be null (then no kitchen roll
    // is passed on).
    LocalPrinters(OfflineStore &store, SecureStore &secure, TavriloApi *api, QObject *parent = nullptr);

    // As last read from the database; empty until the first load.
    const QList<LocalPrinter> &printers() const { return m_printers; }

    // Moves the list an earlier version kept in the secure store into the database (once), then
    // publishes the database's list and sets the client's kitchen roll from it. When loads overlap,
    // a list read before one already published is dropped.
    QCoro::Task<> load();
    // A default printer takes the mark from the other printers of its role. Reloads.
    QCoro::Task<> save(LocalPrinter printer);
    // No other printer becomes the default in its place. Reloads.
    QCoro::Task<> remove(QString id);

    // The branch's printers on the service, none marked default; none at all when the service
    // cannot be asked or answers without a list.
    QCoro::Task<QList<LocalPrinter>> branchPrinters(TavriloApi &api);
    // The branch's printers this till has not adopted yet and can print to itself.
    QCoro::Task<QList<LocalPrinter>> suggestions(TavriloApi &api);

signals:
    // Every load publishes, even an unchanged list, so whatever is built from it is built again.
    void printersChanged();

private:
    QCoro::Task<> rescueFromKeystore();

    OfflineStore &m_store;
    SecureStore &m_secure;
    TavriloApi *m_api;
    QList<LocalPrinter> m_printers;
    // A load publishes unless a later one has already.
    LatestAnswer m_loads;
};

inline const Provider<LocalPrinters> localPrintersProvider{
    "localPrinters", [](Registry &r) {
        return std::make_unique<LocalPrinters>(r.read(offlineStoreProvider), r.read(secureStoreProvider),
                                               &r.read(apiProvider));
    }};
