#include "domain/menu_bundle.h"

#include "core/bounded_json.h"
#include "core/date_time.h"
#include "core/image_store.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/terminal_notifier.h"

#include <qcoro/qcorofuture.h>

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcBundle, "tavrilo.bundle")

// A large bundle or menu takes a good part of a second to free: the last holder to let go of one
// (the screen's thread, mostly, when a newer one takes its place) hands it to a worker instead.
template <class T> void releasedOffThread(const T *value) {
    auto dropping = QtConcurrent::run([value] { delete value; });
}

// A menu read on a worker, or why there is none.
struct MenuRead {
    std::shared_ptr<const Menu> menu;
    std::exception_ptr failure;
};

// The store refuses a bundle whose "version", "generated_at" or "max_age_hours" has an odd type.
// Such a bundle still sells, and is kept in the shape the store takes: a version as its text, an
// unreadable generation time as now (the store's own reading of a missing one), any other age as
// the usual 24 hours.
Json keepable(Json bundle) {
    if (const auto version = bundle.find("version");
        version != bundle.end() && !version->is_null() && !version->is_string())
        *version = catalogue::textForm(*version).toStdString();
    if (const auto generated = bundle.find("generated_at");
        generated != bundle.end() && !generated->is_null() && !generated->is_string())
        bundle.erase(generated);
    if (const auto maxAge = bundle.find("max_age_hours");
        maxAge != bundle.end() && !maxAge->is_null() && !maxAge->is_number())
        *maxAge = 24;
    return bundle;
}

// `depth` counts the lists and objects around `value`, itself included. A bundle is parsed with a
// depth bound, but the walk keeps to it as well: it recurses once per level.
void collectUrls(const Json &value, QStringList &urls, QSet<QString> &seen, int depth) {
    const auto walk = [&](const Json &entry) {
        if (entry.is_structured() && depth < bounded_json::maxDepth)
            collectUrls(entry, urls, seen, depth + 1);
    };
    if (value.is_array()) {
        for (const Json &element : value)
            walk(element);
        return;
    }
    for (const auto &[key, entry] : value.items()) {
        if (key != "image_url" || !entry.is_string() || entry.get_ref<const std::string &>().empty()) {
            walk(entry);
            continue;
        }
        const QString url = QString::fromStdString(entry.get_ref<const std::string &>());
        if (!seen.contains(url)) {
            seen.insert(url);
            urls.append(url);
        }
    }
}
} // namespace

QStringList menuImageUrls(const Json &bundle) {
    QStringList urls;
    QSet<QString> seen;
    if (bundle.is_structured()) collectUrls(bundle, urls, seen, 1);
    return urls;
}

BundleHolder::BundleHolder(TerminalNotifier &terminal, OfflineStore &store, TavriloApi &api,
                           TrustedClock &clock, QObject *parent)
    : QObject(parent), m_terminal(terminal), m_store(store), m_api(api), m_clock(clock) {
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
    std::exception_ptr failure;
    try {
        auto fetching = fetch();
        CachedMenuBundle fetched = co_await fetching;
        value = std::shared_ptr<const CachedMenuBundle>(new CachedMenuBundle(std::move(fetched)),
                                                        releasedOffThread<CachedMenuBundle>);
    } catch (...) {
        failure = std::current_exception();
    }
    // A later fetch, or the holder's end, overtook this one.
    if (!self || !m_loads.isLatest(ticket)) co_return;
    m_status = failure ? LoadStatus::failure : LoadStatus::value;
    m_failure = failure;
    if (value) m_value = std::move(value);
    emit changed();
}

QCoro::Task<CachedMenuBundle> BundleHolder::fetch() {
    QPointer self(this);
    const std::optional<TerminalInfo> terminal = m_terminal.terminal();
    std::optional<ApiFailure> unreachable;
    Json data;
    try {
        auto request = m_api.getObject(QStringLiteral("pos/offline-bundle"));
        Json answer = co_await request;
        // An answer without the bundle must not replace the kept copy.
        const auto found = answer.find("data");
        if (found == answer.end() || !found->is_object())
            throw ApiFailure(ApiFailureKind::server, TavriloApi::unreadableAnswerMessage);
        data = std::move(*found);
    } catch (const ApiFailure &failure) {
        if (!failure.mayFallBackOffline() || !terminal) throw;
        unreachable.emplace(failure);
    }
    // The holder has gone: whatever comes back is dropped by `load`.
    if (!self) co_return CachedMenuBundle{};
    if (unreachable) {
        auto reading = fromStore(terminal->branchId);
        co_return co_await reading;
    }

    // The copy to keep and the picture addresses take a walk over the whole bundle each: a worker
    // takes them, reading the bundle in this frame, which waits for it. They come back behind a
    // pointer: a future hands out copies of what it holds.
    struct Walked {
        std::optional<Json> kept;
        QStringList imageUrls;
    };
    auto walking = QtConcurrent::run([&data, keep = terminal.has_value()] {
        return std::make_shared<Walked>(Walked{.kept = keep ? std::optional(keepable(data)) : std::nullopt,
                                               .imageUrls = menuImageUrls(data)});
    });
    const std::shared_ptr<Walked> walked = co_await walking;
    if (!self) co_return CachedMenuBundle{};

    CachedMenuBundle fresh{
        .data = std::move(data), .isStale = false, .fromCache = false, .notKept = std::nullopt};
    if (walked->kept) {
        bool kept = true;
        try {
            auto saving = m_store.saveBundle(terminal->branchId, std::move(*walked->kept));
            co_await saving;
        } catch (const std::exception &error) {
            qCWarning(lcBundle) << "the menu bundle could not be kept:" << error.what();
            kept = false;
        }
        if (!kept) fresh.notKept = notKeptMessage;
    }
    if (ImageStore *images = ImageStore::instance()) auto syncing = images->sync(walked->imageUrls);
    co_return std::move(fresh);
}

QCoro::Task<CachedMenuBundle> BundleHolder::fromStore(std::int64_t branchId) {
    QPointer self(this);
    auto reading = m_store.bundleFor(branchId);
    std::optional<CachedBundle> stored = co_await reading;
    if (!stored) throw ApiFailure(ApiFailureKind::offline, neverPulledMessage);
    if (!self) co_return CachedMenuBundle{};
    const bool isStale = stored->isStaleAt(m_clock.now());
    co_return CachedMenuBundle{
        .data = stored->takePayload(), .isStale = isStale, .fromCache = true, .notKept = std::nullopt};
}

std::unique_ptr<BundleHolder> buildBundleHolder(Registry &registry) {
    return std::make_unique<BundleHolder>(registry.read(terminalProvider),
                                          registry.read(offlineStoreProvider), registry.read(apiProvider),
                                          registry.read(trustedClockProvider));
}

void refreshMenu(Registry &registry) {
    if (!registry.has(bundleProvider)) {
        registry.read(bundleProvider);
        return;
    }
    registry.read(bundleProvider).refresh();
}

MenuHolder::MenuHolder(BundleHolder &bundle, Reader reader, QObject *parent)
    : QObject(parent), m_bundle(bundle), m_reader(std::move(reader)) {
    connect(&m_bundle, &BundleHolder::changed, this, &MenuHolder::follow);
    follow();
}

void MenuHolder::follow() {
    const LoadStatus was = m_status;
    switch (m_bundle.status()) {
    case LoadStatus::loading:
        ++m_builds;
        m_source.reset();
        m_status = LoadStatus::loading;
        break;
    case LoadStatus::failure:
        ++m_builds;
        m_source.reset();
        m_status = LoadStatus::failure;
        m_failure = m_bundle.failure();
        break;
    case LoadStatus::value:
        // The same bundle again: its menu is read, or being read.
        if (m_bundle.value() == m_source) return;
        m_source = m_bundle.value();
        m_status = LoadStatus::loading;
        build(++m_builds, m_source);
        break;
    }
    if (m_status == LoadStatus::loading && was == LoadStatus::loading) return;
    emit changed();
}

void MenuHolder::build(std::uint64_t ticket, std::shared_ptr<const CachedMenuBundle> source) {
    // A watcher the holder owns, not an awaiting coroutine: a holder that ends before its read
    // takes the watcher with it, and the read's menu is dropped when the worker is done.
    auto *watcher = new QFutureWatcher<MenuRead>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket] {
        const MenuRead read = watcher->result();
        watcher->deleteLater();
        // A later bundle, or a failure, overtook this menu.
        if (ticket != m_builds) return;
        m_status = read.menu ? LoadStatus::value : LoadStatus::failure;
        m_failure = read.failure;
        if (read.menu) m_value = read.menu;
        emit changed();
    });
    // The bundle is shared read-only with the worker, which keeps it alive until it is done.
    watcher->setFuture(QtConcurrent::run([source = std::move(source), reader = m_reader]() -> MenuRead {
        try {
            return {std::shared_ptr<const Menu>(new Menu(reader(source->data)), releasedOffThread<Menu>),
                    nullptr};
        } catch (...) {
            return {nullptr, std::current_exception()};
        }
    }));
}
