/*
 * Keeps the till's printer list in step with the database and compares it with the printers the
 * service knows. Changes go to the database first and then through load, which alone replaces the
 * list in memory and announces it. The object may be destroyed while a coroutine waits, so each
 * one holds a QPointer to it and checks that before touching a member again.
 */
#include "features/printing/local_printers.h"

#include "core/api_failure.h"
#include "core/secret_backend.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <optional>
#include <vector>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLocalPrinters, "tavrilo.printing.printers")

LocalPrinters::LocalPrinters(OfflineStore &store, SecureStore &secure, TavriloApi *api, QObject *parent)
    : QObject(parent), m_store(store), m_secure(secure), m_api(api) {}

QCoro::Task<> LocalPrinters::load() {
    QPointer self(this);
    // Taken before the first wait, so tickets follow the order in which loads began. If load 2
    // publishes first, load 1 is dropped at the check below; if load 1 finishes first, both
    // publish.
    const LatestAnswer::Ticket ticket = m_loads.ask();
    auto rescuing = rescueFromKeystore();
    co_await rescuing;
    if (!self) co_return;

    auto reading = m_store.printers();
    const std::vector<LocalPrinterRow> rows = co_await reading;
    if (!self || !m_loads.isNewerThanTaken(ticket)) co_return;

    QList<LocalPrinter> printers;
    printers.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        printers.append(LocalPrinter::fromRow(row));
    m_loads.take(ticket);
    // Must come before the list is moved away, and before the signal, so that listeners find both
    // the client and the list up to date.
    if (m_api) m_api->setKitchenRoll(kitchenRollOf(printers));
    m_printers = std::move(printers);
    emit printersChanged();
}

QCoro::Task<> LocalPrinters::rescueFromKeystore() {
    QPointer self(this);
    auto reading = m_secure.localPrinters();
    const OptionalText text = co_await reading;
    if (!self || !text || text->isEmpty()) co_return;

    QList<LocalPrinter> printers;
    // The whole list is decoded before anything is stored, so an unreadable text moves no printer
    // at all. A failure while storing is not caught here: it ends the load with the key still in
    // place.
    try {
        printers = LocalPrinter::decode(*text);
    } catch (const UnreadablePrinterJson &) {
        // Left where it is, for someone to look at: failing here would fail every load, and with
        // it all printing.
        qCWarning(lcLocalPrinters) << "the printer list kept in the secure store cannot be read; left there";
        co_return;
    }
    // One by one, and the key goes only after the last: an interrupted move is done again at the
    // next load, and storing by id does not duplicate a printer.
    for (const auto &printer : printers) {
        auto storing = m_store.savePrinter(printer.toRow());
        co_await storing;
        if (!self) co_return;
    }
    try {
        auto forgetting = m_secure.setLocalPrinters(std::nullopt);
        co_await forgetting;
    } catch (const SecretStoreError &failure) {
        // The printers are in the database and the store already answers none for the key; a
        // failed deletion must not keep the list from loading.
        qCWarning(lcLocalPrinters) << "could not delete the old printer list:" << failure.what();
    }
}

QCoro::Task<> LocalPrinters::save(LocalPrinter printer) {
    QPointer self(this);
    auto storing = m_store.savePrinter(printer.toRow());
    co_await storing;
    if (!self) co_return;

    // The new default is already stored when the old ones lose their mark. An interruption in
    // between leaves the role with two defaults for a while, not with none.
    if (printer.isDefault) {
        // Collected first because a load finishing during one of the waits below replaces
        // m_printers, which would break a loop running over it.
        QList<LocalPrinter> formerDefaults;
        for (const auto &other : m_printers)
            if (other.role == printer.role && other.isDefault && other.id != printer.id)
                formerDefaults.append(other.copyWith(false));
        for (const auto &other : formerDefaults) {
            auto clearing = m_store.savePrinter(other.toRow());
            co_await clearing;
            if (!self) co_return;
        }
    }
    auto loading = load();
    co_await loading;
}

QCoro::Task<> LocalPrinters::remove(QString id) {
    QPointer self(this);
    auto removing = m_store.removePrinter(id);
    co_await removing;
    if (!self) co_return;
    auto loading = load();
    co_await loading;
}

QCoro::Task<QList<LocalPrinter>> LocalPrinters::branchPrinters(TavriloApi &api) {
    QPointer self(this);
    ordered_json answer;
    try {
        auto asking = api.get(u"printers"_s);
        answer = co_await asking;
    } catch (const ApiFailure &) {
        co_return QList<LocalPrinter>();
    }
    QList<LocalPrinter> printers;
    if (!self) co_return printers;
    const auto data = answer.find("data");
    // find gives end() for an answer that is not an object, so such an answer also ends as an
    // empty list.
    if (data == answer.end() || !data->is_array()) co_return printers;
    for (const auto &entry : *data)
        if (entry.is_object()) printers.append(LocalPrinter::fromServer(entry).copyWith(false));
    co_return printers;
}

QCoro::Task<QList<LocalPrinter>> LocalPrinters::suggestions(TavriloApi &api) {
    QPointer self(this);
    // Gathered before the request, so the comparison uses the list as it stood at the call. With 3
    // adopted and 3 and 5 at the branch, only 5 goes on to the checks below. A printer without a
    // service id cannot be matched and passes this one.
    QSet<std::int64_t> adopted;
    for (const auto &printer : m_printers)
        if (printer.serverPrinterId) adopted.insert(*printer.serverPrinterId);

    auto fetching = branchPrinters(api);
    const QList<LocalPrinter> branch = co_await fetching;
    QList<LocalPrinter> offered;
    if (!self) co_return offered;
    for (const auto &printer : branch) {
        if (printer.serverPrinterId && adopted.contains(*printer.serverPrinterId)) continue;
        // The till never prints to these kinds itself.
        if (printer.transport == PrintTransport::browser || printer.transport == PrintTransport::sunmiCloud)
            continue;
        if (!printer.transport.availableOn()) continue;
        offered.append(printer);
    }
    co_return offered;
}
