#pragma once

// The menu bundle: one answer of the service with everything needed to sell at this branch. It is
// fetched when first read, again when a terminal record of another branch (or none) is published
// and on `refreshMenu`, kept in the offline store for the terminal's branch, and read back from
// there when the service cannot be reached. Its menu is read with it, on the menus' thread
// (`menuThread`, one read at a time: 50,000 products take a good part of a second), and published
// with it; the kept copy is packed on a worker while the menu is read, and written after both.
//
// A record of the same branch fetches nothing: a sign-in publishes the kept record and then the
// service's, and its own `refreshMenu` has already asked for the bundle once.

#include "core/api_failure.h"
#include "core/latest_answer.h"
#include "core/registry.h"
#include "domain/bundle_answer.h"
#include "domain/menu.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class OfflineStore;
class TavriloApi;
class TerminalNotifier;
class TrustedClock;

struct CachedMenuBundle {
    // The "data" object of the service's answer. The holder's bundle leaves its "products" out: its
    // menu holds them.
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // How many products the bundle lists; none when its "products" is no list.
    std::optional<std::size_t> productCount{};
    // The menu read from the bundle, or why none could be (its own `CatalogueFormatError`).
    std::shared_ptr<const Menu> menu{};
    std::exception_ptr menuFailure{};
    // A stored copy older than the bundle allows; never for a fresh fetch.
    bool isStale = false;
    // The service could not be reached and the stored copy stands in.
    bool fromCache = false;
};

// What the readers of an asynchronous value see: still loading, a value, or the failure it ended in.
enum class LoadStatus { loading, value, failure };

class BundleHolder : public QObject {
    Q_OBJECT
public:
    static inline const QString neverPulledMessage =
        QStringLiteral("This till has never pulled a menu. Connect it once before selling.");
    static inline const QString notKeptMessage =
        QStringLiteral("This menu could not be kept for offline use.");
    static inline const QString damagedCopyMessage =
        QStringLiteral("The menu this till kept for offline use is damaged and cannot be read. It will be "
                       "fetched again as soon as the service answers.");

    // How the bundle is read from the service's answer; it runs on the menus' thread and must touch
    // nothing but the answer it is given.
    using AnswerReader = std::function<ReadBundle(const QByteArray &answer)>;
    // How the kept copy is packed from the answer, on a worker beside the read (`packedAnswerData`).
    using AnswerPacker = std::function<std::optional<SqlBlob>(const QByteArray &answer)>;

    // Fetches at once and on every terminal record the notifier publishes for another branch than
    // the latest fetch was for. All four outlive it.
    BundleHolder(TerminalNotifier &terminal, OfflineStore &store, TavriloApi &api, TrustedClock &clock,
                 AnswerReader reader = &readBundleAnswer, AnswerPacker packer = &packedAnswerData,
                 QObject *parent = nullptr);

    LoadStatus status() const { return m_status; }
    // The latest bundle; kept while a new fetch loads, so it is set whenever status() is value.
    std::shared_ptr<const CachedMenuBundle> value() const { return m_value; }
    // Set while status() is failure.
    std::exception_ptr failure() const { return m_failure; }

    // Fetches again; only the latest fetch started may change what readers see.
    void refresh();
    // The service answers again (the link is back): a bundle that failed for want of a copy to
    // stand in, none kept or one that cannot be read, is fetched again at once.
    void serviceAnswers();

    // Set when the copy of the latest fresh bundle could not be kept for offline use; it sells all
    // the same. The copy is written after the bundle is published: until then, and for a bundle
    // read from the store, none.
    std::optional<QString> notKept() const { return m_notKept; }

signals:
    void changed();
    void notKeptChanged();

private:
    // A fetched bundle; a fresh one with the answer it was read from and, with a terminal, the
    // branch to keep it for.
    struct Fetched {
        CachedMenuBundle bundle{};
        QByteArray answer{};
        std::optional<std::int64_t> keptFor{};
        // The kept copy packed beside the read, with a terminal (`packedAnswerData`).
        QFuture<std::optional<SqlBlob>> packing{};
    };

    void terminalPublished();
    QCoro::Task<> load(LatestAnswer::Ticket ticket);
    // `lackedCopy` is set when the fetch fails for want of a copy to stand in for the service.
    QCoro::Task<Fetched> fetch(bool &lackedCopy);
    QCoro::Task<CachedMenuBundle> fromStore(std::int64_t branchId, bool &lackedCopy);
    // Writes the kept copy of a published fresh bundle; its failure counts while `ticket` is the latest.
    QCoro::Task<> keep(LatestAnswer::Ticket ticket, LatestAnswer::Ticket keeping, std::int64_t branchId,
                       QByteArray answer, nlohmann::ordered_json data,
                       QFuture<std::optional<SqlBlob>> packing);

    TerminalNotifier &m_terminal;
    OfflineStore &m_store;
    TavriloApi &m_api;
    TrustedClock &m_clock;
    const AnswerReader m_reader;
    const AnswerPacker m_packer;
    LoadStatus m_status = LoadStatus::loading;
    std::shared_ptr<const CachedMenuBundle> m_value;
    std::exception_ptr m_failure;
    LatestAnswer m_loads;
    // The branch of the terminal the latest fetch started with; none without a terminal.
    std::optional<std::int64_t> m_fetchedFor;
    std::optional<QString> m_notKept;
    // The latest load failed because the service could not be reached and no copy could stand in.
    bool m_lackedCopy = false;
    // One per fresh bundle published, in the order published: only the latest one's copy is written.
    LatestAnswer m_keeps;
};

// The menu of the current bundle, published with it: it loads while the bundle loads and fails
// with its failure, or with the bundle's own `CatalogueFormatError`.
class MenuHolder : public QObject {
    Q_OBJECT
public:
    explicit MenuHolder(BundleHolder &bundle, QObject *parent = nullptr);

    LoadStatus status() const { return m_status; }
    std::shared_ptr<const Menu> value() const { return m_value; }
    std::exception_ptr failure() const { return m_failure; }

signals:
    void changed();

private:
    void follow();

    BundleHolder &m_bundle;
    // The bundle the menu came with, so an unchanged bundle publishes nothing new.
    std::shared_ptr<const CachedMenuBundle> m_source;
    LoadStatus m_status = LoadStatus::loading;
    std::shared_ptr<const Menu> m_value;
    std::exception_ptr m_failure;
};

std::unique_ptr<BundleHolder> buildBundleHolder(Registry &registry);
inline const Provider<BundleHolder> bundleProvider{"bundle", buildBundleHolder};

inline const Provider<MenuHolder> menuProvider{
    "menu", [](Registry &r) { return std::make_unique<MenuHolder>(r.read(bundleProvider)); }};

// Fetches the bundle again (after a sign-in, the till's refresh and "Try again"). A bundle nobody
// has read yet is fetched by this first read alone.
void refreshMenu(Registry &registry);
