#include "domain/menu_bundle.h"

#include "core/bounded_json.h"
#include "core/date_time.h"
#include "core/image_store.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/terminal_notifier.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcBundle, "tavrilo.bundle")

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
        value = std::make_shared<const CachedMenuBundle>(std::move(fetched));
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
        const Json answer = co_await request;
        // An answer without the bundle must not replace the kept copy.
        const auto found = answer.find("data");
        if (found == answer.end() || !found->is_object())
            throw ApiFailure(ApiFailureKind::server, TavriloApi::unreadableAnswerMessage);
        data = *found;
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

    CachedMenuBundle fresh{.data = data, .isStale = false, .fromCache = false, .notKept = std::nullopt};
    if (terminal) {
        bool kept = true;
        try {
            auto saving = m_store.saveBundle(terminal->branchId, keepable(data));
            co_await saving;
        } catch (const std::exception &error) {
            qCWarning(lcBundle) << "the menu bundle could not be kept:" << error.what();
            kept = false;
        }
        if (!kept) fresh.notKept = notKeptMessage;
    }
    if (ImageStore *images = ImageStore::instance()) auto syncing = images->sync(menuImageUrls(data));
    co_return fresh;
}

QCoro::Task<CachedMenuBundle> BundleHolder::fromStore(std::int64_t branchId) {
    QPointer self(this);
    auto reading = m_store.bundleFor(branchId);
    const std::optional<CachedBundle> stored = co_await reading;
    if (!stored) throw ApiFailure(ApiFailureKind::offline, neverPulledMessage);
    if (!self) co_return CachedMenuBundle{};
    co_return CachedMenuBundle{.data = stored->payload(),
                               .isStale = stored->isStaleAt(m_clock.now()),
                               .fromCache = true,
                               .notKept = std::nullopt};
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
        try {
            m_value = std::make_shared<const Menu>(Menu::fromBundle(m_source->data));
            m_status = LoadStatus::value;
            m_failure = nullptr;
        } catch (...) {
            m_status = LoadStatus::failure;
            m_failure = std::current_exception();
        }
        break;
    }
    if (m_status == LoadStatus::loading && was == LoadStatus::loading) return;
    emit changed();
}
