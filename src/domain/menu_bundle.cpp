#include "domain/menu_bundle.h"

#include "core/date_time.h"
#include "core/image_store.h"
#include "core/link_monitor.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/bundle_answer.h"
#include "domain/terminal_notifier.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcBundle, "tavrilo.bundle")

// What a worker read, or why it could not; a future hands out copies of what it holds, so the
// read comes back behind a pointer.
struct WorkerRead {
    std::shared_ptr<ReadBundle> read;
    std::exception_ptr failure;
};

template <class Read> WorkerRead readOnWorker(Read read) {
    try {
        return {std::make_shared<ReadBundle>(read()), nullptr};
    } catch (...) {
        return {nullptr, std::current_exception()};
    }
}

CachedMenuBundle bundleOf(ReadBundle &&read) {
    return CachedMenuBundle{.data = std::move(read.data),
                            .productCount = read.productCount,
                            .menu = std::move(read.menu),
                            .menuFailure = read.menuFailure};
}
} // namespace

BundleHolder::BundleHolder(TerminalNotifier &terminal, OfflineStore &store, TavriloApi &api,
                           TrustedClock &clock, AnswerReader reader, AnswerPacker packer, QObject *parent)
    : QObject(parent), m_terminal(terminal), m_store(store), m_api(api), m_clock(clock),
      m_reader(std::move(reader)), m_packer(std::move(packer)) {
    connect(&m_terminal, &TerminalNotifier::terminalChanged, this, &BundleHolder::terminalPublished);
    refresh();
}

void BundleHolder::terminalPublished() {
    const std::optional<TerminalInfo> &terminal = m_terminal.terminal();
    const std::optional<std::int64_t> branch = terminal ? std::optional(terminal->branchId) : std::nullopt;
    if (branch == m_fetchedFor) return;
    refresh();
}

void BundleHolder::refresh() {
    const LatestAnswer::Ticket ticket = m_loads.ask();
    const std::optional<TerminalInfo> &terminal = m_terminal.terminal();
    m_fetchedFor = terminal ? std::optional(terminal->branchId) : std::nullopt;
    if (m_status != LoadStatus::loading) {
        m_status = LoadStatus::loading;
        emit changed();
    }
    auto loading = load(ticket);
}

QCoro::Task<> BundleHolder::load(LatestAnswer::Ticket ticket) {
    QPointer self(this);
    std::shared_ptr<const CachedMenuBundle> value;
    Fetched fetched;
    std::exception_ptr failure;
    bool lackedCopy = false;
    try {
        auto fetching = fetch(lackedCopy);
        fetched = co_await fetching;
        value = std::make_shared<const CachedMenuBundle>(std::move(fetched.bundle));
    } catch (...) {
        failure = std::current_exception();
    }
    // A later fetch, or the holder's end, overtook this one.
    if (!self || !m_loads.isLatest(ticket)) co_return;
    m_status = failure ? LoadStatus::failure : LoadStatus::value;
    m_failure = failure;
    m_lackedCopy = failure && lackedCopy;
    const bool wasNotKept = value && m_notKept;
    if (value) {
        m_value = value;
        m_notKept.reset();
    }
    emit changed();
    if (self && wasNotKept) emit notKeptChanged();
    // The kept copy is written behind the published bundle, from the answer as it came.
    if (self && value && fetched.keptFor)
        auto keeping = keep(ticket, m_keeps.ask(), *fetched.keptFor, std::move(fetched.answer), value->data,
                            std::move(fetched.packing));
}

void BundleHolder::serviceAnswers() {
    if (m_status == LoadStatus::failure && m_lackedCopy) refresh();
}

QCoro::Task<BundleHolder::Fetched> BundleHolder::fetch(bool &lackedCopy) {
    QPointer self(this);
    const std::optional<TerminalInfo> terminal = m_terminal.terminal();
    std::optional<ApiFailure> unreachable;
    QByteArray answer;
    QFuture<std::optional<SqlBlob>> packing;
    std::shared_ptr<ReadBundle> read;
    try {
        auto request = m_api.getBytes(QStringLiteral("pos/offline-bundle"));
        answer = co_await request;
        // Packing the kept copy takes near as long as the read: it starts now, on a worker of its
        // own, and what the read finds decides afterwards whether it can be kept as packed. What
        // fails here is packed again after the read, where its failure counts.
        if (terminal)
            packing = QtConcurrent::run([answer, packer = m_packer]() -> std::optional<SqlBlob> {
                try {
                    return packer(answer);
                } catch (...) {
                    return std::nullopt;
                }
            });
        // Read on the menus' thread: the screen's thread goes on drawing meanwhile. An answer
        // without the bundle fails here, and must not replace the kept copy.
        auto reading = QtConcurrent::run(&menuThread(), [answer, reader = m_reader] {
            return readOnWorker([&] { return reader(answer); });
        });
        const WorkerRead done = co_await reading;
        if (done.failure) std::rethrow_exception(done.failure);
        read = done.read;
    } catch (const ApiFailure &failure) {
        if (!failure.mayFallBackOffline() || !terminal) throw;
        unreachable.emplace(failure);
    }
    // The holder has gone: whatever comes back is dropped by `load`.
    if (!self) co_return Fetched{};
    if (unreachable) {
        auto reading = fromStore(terminal->branchId, lackedCopy);
        CachedMenuBundle stored = co_await reading;
        co_return Fetched{.bundle = std::move(stored)};
    }
    if (ImageStore *images = ImageStore::instance()) auto syncing = images->sync(read->imageUrls);
    std::optional<std::int64_t> keptFor;
    if (terminal) keptFor = terminal->branchId;
    co_return Fetched{.bundle = bundleOf(std::move(*read)),
                      .answer = std::move(answer),
                      .keptFor = keptFor,
                      .packing = std::move(packing)};
}

QCoro::Task<CachedMenuBundle> BundleHolder::fromStore(std::int64_t branchId, bool &lackedCopy) {
    QPointer self(this);
    auto reading = m_store.bundleFor(branchId);
    std::optional<CachedBundle> stored;
    bool damaged = false;
    try {
        stored = co_await reading;
    } catch (const KeptBundleDamaged &) {
        // The store has said why in the log; the cashier is told there is no copy, and why.
        damaged = true;
    }
    lackedCopy = damaged || !stored;
    if (damaged) throw ApiFailure(ApiFailureKind::offline, damagedCopyMessage);
    if (!stored) throw ApiFailure(ApiFailureKind::offline, neverPulledMessage);
    if (!self) co_return CachedMenuBundle{};
    const bool isStale = stored->isStaleAt(m_clock.now());
    auto menuReading = QtConcurrent::run(&menuThread(), [data = stored->takePayload()]() mutable {
        return readOnWorker([&data] { return readBundleData(std::move(data)); });
    });
    const WorkerRead done = co_await menuReading;
    if (done.failure) std::rethrow_exception(done.failure);
    CachedMenuBundle bundle = bundleOf(std::move(*done.read));
    bundle.isStale = isStale;
    bundle.fromCache = true;
    co_return bundle;
}

QCoro::Task<> BundleHolder::keep(LatestAnswer::Ticket ticket, LatestAnswer::Ticket keeping,
                                 std::int64_t branchId, QByteArray answer, Json data,
                                 QFuture<std::optional<SqlBlob>> packing) {
    QPointer self(this);
    bool kept = true;
    try {
        std::optional<SqlBlob> early = co_await packing;
        // The rare bundle `keepable` changes is written out again, as `keptText` has it.
        auto checking =
            QtConcurrent::run([early = std::move(early), answer = std::move(answer), data]() mutable {
                if (early && keepable(data) == data) return std::move(*early);
                return packBundleText(keptText(answer, data));
            });
        SqlBlob packed = co_await checking;
        if (!self) co_return;
        // Copies are packed side by side and end in any order: a newer bundle's copy, written or
        // on its way, must not be written over with this one. The store's writes keep their order,
        // so the check is made as the write is queued.
        if (!m_keeps.isLatest(keeping)) {
            qCDebug(lcBundle) << "the copy of a menu overtaken by a newer one was not kept";
            co_return;
        }
        auto saving = m_store.savePackedBundle(branchId, keepable(std::move(data)), std::move(packed));
        co_await saving;
    } catch (const std::exception &error) {
        qCWarning(lcBundle) << "the menu bundle could not be kept:" << error.what();
        kept = false;
    }
    if (kept || !self || !m_loads.isLatest(ticket)) co_return;
    m_notKept = notKeptMessage;
    emit notKeptChanged();
}

std::unique_ptr<BundleHolder> buildBundleHolder(Registry &registry) {
    auto holder =
        std::make_unique<BundleHolder>(registry.read(terminalProvider), registry.read(offlineStoreProvider),
                                       registry.read(apiProvider), registry.read(trustedClockProvider));
    QObject::connect(&registry.read(linkProvider), &LinkMonitor::onlineChanged, holder.get(),
                     [held = holder.get()](bool online) {
                         if (online) held->serviceAnswers();
                     });
    return holder;
}

void refreshMenu(Registry &registry) {
    if (!registry.has(bundleProvider)) {
        registry.read(bundleProvider);
        return;
    }
    registry.read(bundleProvider).refresh();
}

MenuHolder::MenuHolder(BundleHolder &bundle, QObject *parent) : QObject(parent), m_bundle(bundle) {
    connect(&m_bundle, &BundleHolder::changed, this, &MenuHolder::follow);
    follow();
}

void MenuHolder::follow() {
    const LoadStatus was = m_status;
    switch (m_bundle.status()) {
    case LoadStatus::loading:
        m_status = LoadStatus::loading;
        break;
    case LoadStatus::failure:
        m_status = LoadStatus::failure;
        m_failure = m_bundle.failure();
        break;
    case LoadStatus::value:
        if (m_bundle.value() == m_source && was == LoadStatus::value) return;
        m_source = m_bundle.value();
        if (m_source->menu) {
            m_value = m_source->menu;
            m_status = LoadStatus::value;
            m_failure = nullptr;
        } else {
            m_status = LoadStatus::failure;
            m_failure = m_source->menuFailure;
        }
        break;
    }
    if (m_status == LoadStatus::loading && was == LoadStatus::loading) return;
    emit changed();
}
