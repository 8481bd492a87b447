#include "core/image_store.h"
#include "core/link_monitor.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/pin_length.h"
#include "features/menu_browser/menu_browser.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/fake_service_till.h"
#include "support/in_memory_secret_backend.h"
#include "support/json_of.h"
#include "support/manual_clock.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

using nlohmann::ordered_json;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
const QString kBundlePath = u"pos/offline-bundle"_s;

FakeReply bundleAnswer(const ordered_json &data) { return FakeReply::json(200, {{"data", data}}); }

// A till on the fake service with its database in its own folder and a clock the test moves. Its
// terminal is at branch 3 unless the test says there is none.
struct Till : FakeServiceTill {
    explicit Till(bool withTerminal = true) {
        if (withTerminal) pair(ordered_json{{"id", 1}, {"branch_id", 3}});
    }

    BundleHolder &bundle() { return registry->read(bundleProvider); }
    MenuHolder &menu() { return registry->read(menuProvider); }

    // Starts the bundle (when nothing has yet) and waits until it has loaded or failed.
    BundleHolder &settled() {
        BundleHolder &holder = bundle();
        if (!QTest::qWaitFor([&] { return holder.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the bundle did not settle");
        return holder;
    }

    // The bundle kept for branch 3, once its copy has been written: it is written after the bundle
    // is published.
    std::optional<CachedBundle> keptCopy() {
        std::optional<CachedBundle> kept;
        if (!QTest::qWaitFor([&] { return (kept = awaitTask(store().bundleFor(3))).has_value(); },
                             patient(60'000)))
            qFatal("no copy was kept");
        return kept;
    }

    // A bundle the service generated `hours` ago.
    ordered_json generatedAgo(int hours) const {
        return {{"version", "v1"},
                {"generated_at", toIsoUtcText(clock->now() - std::chrono::hours(hours)).toStdString()}};
    }
};

std::optional<ApiFailure> apiFailureIn(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const ApiFailure &api) {
        return api;
    } catch (...) {
    }
    return std::nullopt;
}

QByteArray pictureBytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<std::int64_t> productIdsOf(const std::vector<const Product *> &products) {
    QList<std::int64_t> ids;
    for (const Product *product : products)
        ids.append(product->id);
    return ids;
}

// Counts the log's word that a menu's copy was not written because a newer menu had come, while
// it lives.
class DroppedCopies {
public:
    DroppedCopies() {
        s_count = 0;
        s_previous = qInstallMessageHandler(&DroppedCopies::handle);
    }
    ~DroppedCopies() { qInstallMessageHandler(s_previous); }
    DroppedCopies(const DroppedCopies &) = delete;
    DroppedCopies &operator=(const DroppedCopies &) = delete;
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message.contains(u"overtaken"_s)) ++s_count;
        if (s_previous) s_previous(type, context, message);
    }
    static inline std::atomic<int> s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

const ordered_json kBundleShelf = jsonOf(R"({
  "version": "v2",
  "settings": {"shifts.required": true},
  "products": [
    {"id": 10, "name": "Margherita", "category_id": 1, "variants": [{"id": 100, "sku": "PZ-M"}]},
    {"id": 11, "name": "Cola", "category_id": 2, "variants": [{"id": 110}]},
    {"id": 12, "name": "Pizza bread", "category_id": 1, "variants": [{"id": 120}]}]})");
} // namespace

class TestMenuBundle : public QObject {
    Q_OBJECT
private slots:
    void managerPinLengthFollowsTheBundle() {
        Till till;
        ordered_json data = till.generatedAgo(1);
        data["settings"] = {{"approvals.pin_length", "6"}};
        till.service.on("GET", kBundlePath).reply(200, {{"data", data}});
        DerivedValue<int> &length = till.registry->read(pinLengthProvider);
        QCOMPARE(length.value(), 4); // nothing loaded yet
        QSignalSpy changed(&length, &DerivedValueBase::changed);
        QCOMPARE(till.settled().status(), LoadStatus::value);
        QCOMPARE(length.value(), 6);
        QCOMPARE(changed.count(), 1);
    }

    void freshBundleIsKeptForTheBranch() {
        Till till;
        ordered_json data = kBundleShelf;
        data["max_age_hours"] = 48;
        till.service.on("GET", kBundlePath).reply(200, {{"data", data}});
        const auto bundle = till.settled().value();
        QVERIFY(bundle);
        // The products are the menu's, published with the bundle.
        ordered_json rest = data;
        rest.erase("products");
        COMPARE_JSON(bundle->data, rest);
        QCOMPARE(bundle->productCount, std::optional<std::size_t>(3));
        QCOMPARE(till.menu().status(), LoadStatus::value);
        QCOMPARE(till.menu().value(), bundle->menu);
        QCOMPARE(bundle->menu->products.size(), 3u);
        QVERIFY(!bundle->isStale);
        QVERIFY(!bundle->fromCache);

        const auto kept = till.keptCopy();
        QVERIFY(kept);
        COMPARE_JSON(kept->payload(), data);
        QCOMPARE(till.bundle().notKept(), std::nullopt);
        QCOMPARE(kept->row().version, u"v2"_s);
        QCOMPARE(kept->row().maxAgeHours, 48);
    }

    // Odd types of the three fields the store files the bundle under do not cost the menu.
    void oddBundleFieldsAreKeptCoerced() {
        Till till;
        ordered_json data = kBundleShelf;
        data["version"] = 7;
        data["generated_at"] = 1700000000;
        data["max_age_hours"] = "12";
        till.service.on("GET", kBundlePath).reply(200, {{"data", data}});
        const auto bundle = till.settled().value();
        QVERIFY(bundle);
        ordered_json rest = data;
        rest.erase("products");
        COMPARE_JSON(bundle->data, rest);

        const auto kept = till.keptCopy();
        QVERIFY(kept);
        QCOMPARE(till.bundle().notKept(), std::nullopt);
        QCOMPARE(kept->row().version, u"7"_s);
        QCOMPARE(kept->row().maxAgeHours, 24);
        QCOMPARE(kept->row().generatedAt, StoredDateTime(till.clock->now()));
        QCOMPARE(till.menu().status(), LoadStatus::value);
    }

    void bundleThatCannotBeKeptStillSells() {
        Till till;
        till.service.on("GET", kBundlePath).reply(200, {{"data", kBundleShelf}});
        till.store();
        awaitTask(std::exchange(till.database, nullptr)->close());
        QSignalSpy notKept(&till.bundle(), &BundleHolder::notKeptChanged);
        const auto bundle = till.settled().value();
        QVERIFY(bundle);
        QVERIFY(!bundle->fromCache);
        QCOMPARE(till.menu().value()->products.size(), 3u);
        // The copy is written after the bundle is published; its failure comes when it ends.
        QTRY_COMPARE(till.bundle().notKept(), std::optional(BundleHolder::notKeptMessage));
        QCOMPARE(notKept.count(), 1);
        QCOMPARE(till.bundle().value(), bundle);
    }

    // The kept copy is the answer's "data" as the service sent it, not the bundle written out again.
    void theKeptCopyIsTheAnswersOwnText() {
        Till till;
        const QByteArray data = R"({ "version": "v5",  "products": [{"id": 1, "name": "Caf\u00e9"}] })";
        till.service.on("GET", kBundlePath).replyRaw(200, R"({"data": )" + data + "}", "application/json");
        QCOMPARE(till.settled().status(), LoadStatus::value);
        QCOMPARE(till.menu().value()->products.at(0).name, u"Café"_s);
        const auto kept = till.keptCopy();
        QVERIFY(kept);
        QCOMPARE(unpackBundleText(kept->row().payload), data);
        QCOMPARE(kept->row().version, u"v5"_s);
    }

    // The copy packed while the bundle is read is the answer's text; a bundle whose filing fields
    // the store would refuse is kept written out again, coerced, instead.
    void anOddBundleIsKeptWrittenOutAgain() {
        Till till;
        till.service.on("GET", kBundlePath)
            .replyRaw(200, R"({"data": {"version": 7,  "generated_at": 1, "products": [{"id": 1}]}})",
                      "application/json");
        QCOMPARE(till.settled().status(), LoadStatus::value);
        const auto kept = till.keptCopy();
        QVERIFY(kept);
        QCOMPARE(unpackBundleText(kept->row().payload),
                 QByteArray(R"({"version":"7","products":[{"id":1}]})"));
    }

    void unreachableServiceFallsBackToTheKeptCopy_data() {
        QTest::addColumn<FakeReply>("failure");
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<int>("maxAgeHours");
        QTest::addColumn<bool>("stale");
        auto dropped = FakeReply::json(200);
        dropped.action = FakeReply::Action::drop;
        QTest::newRow("no answer, 30 h of the usual 24") << dropped << 30 << 0 << true;
        QTest::newRow("no answer, 20 h of the usual 24") << dropped << 20 << 0 << false;
        QTest::newRow("server failure, 30 h of 48") << FakeReply::json(500) << 30 << 48 << false;
        QTest::newRow("session refused, 30 h of 24") << FakeReply::json(401) << 30 << 24 << true;
        QTest::newRow("answer without the bundle")
            << FakeReply::raw(200, "<html>Sign in</html>", "text/html") << 1 << 0 << false;
        QTest::newRow("a product's name nested 10,000 deep")
            << FakeReply::raw(200,
                              R"({"data": {"products": [{"id": 1, "name": )" + QByteArray(10'000, '[') +
                                  QByteArray(10'000, ']') + "}]}}",
                              "application/json")
            << 1 << 0 << false;
    }
    void unreachableServiceFallsBackToTheKeptCopy() {
        QFETCH(FakeReply, failure);
        QFETCH(int, hoursAgo);
        QFETCH(int, maxAgeHours);
        Till till;
        ordered_json stored = till.generatedAgo(hoursAgo);
        if (maxAgeHours) stored["max_age_hours"] = maxAgeHours;
        awaitTask(till.store().saveBundle(3, stored));
        till.service.on("GET", kBundlePath).handle([failure](const ReceivedRequest &) { return failure; });

        const auto bundle = till.settled().value();
        QVERIFY(bundle);
        COMPARE_JSON(bundle->data, stored);
        QVERIFY(bundle->fromCache);
        QTEST(bundle->isStale, "stale");
    }

    void failuresThatReachTheReaders_data() {
        QTest::addColumn<bool>("withTerminal");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no terminal: the service's own failure")
            << false << false << 500 << int(ApiFailureKind::server) << QString();
        QTest::newRow("never pulled a menu")
            << true << false << 500 << int(ApiFailureKind::offline) << BundleHolder::neverPulledMessage;
        QTest::newRow("not allowed does not fall back")
            << true << true << 403 << int(ApiFailureKind::notAllowed) << u"Not for this till."_s;
    }
    void failuresThatReachTheReaders() {
        QFETCH(bool, withTerminal);
        QFETCH(bool, withCopy);
        QFETCH(int, status);
        QFETCH(QString, message);
        Till till(withTerminal);
        if (withCopy) awaitTask(till.store().saveBundle(3, kBundleShelf));
        const ordered_json answer = {{"message", "Not for this till."}};
        till.service.on("GET", kBundlePath).reply(status, answer);
        // The service's own failure, as the client reads it.
        if (message.isEmpty()) message = TavriloApi::fromStatus(status, answer).message;

        BundleHolder &holder = till.settled();
        QCOMPARE(holder.status(), LoadStatus::failure);
        const auto failure = apiFailureIn(holder.failure());
        QVERIFY(failure);
        QTEST(int(failure->kind), "kind");
        QCOMPARE(failure->message, message);
        QCOMPARE(till.menu().status(), LoadStatus::failure);
        QCOMPARE(apiFailureIn(till.menu().failure())->message, failure->message);
    }

    // A kept copy that cannot be read is no copy: the cashier is told so, not shown an empty grid,
    // and the bundle is fetched as soon as the service answers again.
    void aDamagedCopyIsNoCopyUntilTheServiceAnswers_data() {
        QTest::addColumn<QByteArray>("payload");
        const QByteArray packed = packBundleText(QByteArray::fromStdString(kBundleShelf.dump())).bytes;
        QTest::newRow("garbled") << packed.left(8) + QByteArray(packed.size() - 8, '\x5a');
        QTest::newRow("cut") << packed.left(packed.size() / 2);
        QTest::newRow("cut to its size") << packed.left(4);
        QTest::newRow("empty") << QByteArray();
    }
    void aDamagedCopyIsNoCopyUntilTheServiceAnswers() {
        QFETCH(QByteArray, payload);
        Till till;
        awaitTask(till.store().saveBundle(3, kBundleShelf));
        awaitTask(till.database->execute(u"UPDATE bundle_snapshots SET payload = ?"_s, {SqlBlob{payload}}));
        FakeReply dropped = FakeReply::json(200);
        dropped.action = FakeReply::Action::drop;
        till.service.on("GET", kBundlePath).handle([dropped](const ReceivedRequest &) { return dropped; });
        LinkMonitor &link = till.registry->read(linkProvider);
        link.saw(false);

        BundleHolder &holder = till.settled();
        QCOMPARE(holder.status(), LoadStatus::failure);
        const auto failure = apiFailureIn(holder.failure());
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::offline);
        QCOMPARE(failure->message, BundleHolder::damagedCopyMessage);
        QCOMPARE(till.menu().status(), LoadStatus::failure);

        till.service.on("GET", kBundlePath).reply(200, {{"data", kBundleShelf}});
        const int asked = till.service.count("GET", kBundlePath);
        link.saw(true);
        QTRY_COMPARE(holder.status(), LoadStatus::value);
        QCOMPARE(till.service.count("GET", kBundlePath), asked + 1);
        QVERIFY(!holder.value()->fromCache);
        QCOMPARE(till.menu().value()->products.size(), 3u);
        // The fresh copy replaces the damaged one.
        const auto keptVersion = [&] {
            try {
                return awaitTask(till.store().bundleFor(3))->row().version;
            } catch (const KeptBundleDamaged &) {
                return QString();
            }
        };
        QTRY_COMPARE(keptVersion(), u"v2"_s);
    }

    void menuFailsOnABundleOfTheWrongShape() {
        Till till;
        till.service.on("GET", kBundlePath).reply(200, {{"data", {{"settings", ordered_json::array()}}}});
        QCOMPARE(till.settled().status(), LoadStatus::value);
        QCOMPARE(till.menu().status(), LoadStatus::failure);
        QVERIFY_THROWS_EXCEPTION(CatalogueFormatError, std::rethrow_exception(till.menu().failure()));
    }

    // A terminal record of another branch and `refreshMenu` fetch again; an answer overtaken by a
    // later fetch is dropped even when it arrives last.
    void latestFetchWins() {
        Till till;
        auto turn = std::make_shared<int>(0);
        till.service.on("GET", kBundlePath).handle([turn](const ReceivedRequest &) {
            const int n = ++*turn;
            FakeReply reply = bundleAnswer({{"version", "v" + std::to_string(n)}});
            if (n == 2) reply.delay = 400ms;
            return reply;
        });
        COMPARE_JSON(till.settled().value()->data["version"], "v1");

        till.service.on("GET", "terminals/mine").reply(200, {{"terminal", {{"id", 1}, {"branch_id", 4}}}});
        awaitTask(till.registry->read(terminalProvider).refresh());
        QCOMPARE(till.bundle().status(), LoadStatus::loading);
        QTRY_COMPARE(till.service.count("GET", kBundlePath), 2);
        refreshMenu(till.registry.registry());
        COMPARE_JSON(till.settled().value()->data["version"], "v3");
        // The overtaken answer comes after a while; nothing announces that it was dropped.
        QTest::qWait(600);
        COMPARE_JSON(till.bundle().value()->data["version"], "v3");
    }

    // The bundle is read off the screen's thread, one read at a time, and of two fetches in flight
    // the later one's bundle is kept: the earlier read, ending after the later fetch was asked, is
    // dropped when it ends and never shown.
    void laterBundleWinsOverAnEarlierSlowRead() {
        Till till;
        auto turn = std::make_shared<int>(0);
        till.service.on("GET", kBundlePath).handle([turn](const ReceivedRequest &) {
            const int n = ++*turn;
            return bundleAnswer({{"version", "v" + std::to_string(n)},
                                 {"products", {kBundleShelf["products"][n == 1 ? 0 : 1]}}});
        });
        QSemaphore firstMayEnd;
        // A failing check must not leave the first read waiting: it would hold the menus' thread.
        const auto unblock = qScopeGuard([&] { firstMayEnd.release(); });
        std::atomic<int> reads = 0;
        std::atomic<bool> onScreenThread = false;
        QThread *const screenThread = QThread::currentThread();
        BundleHolder holder(till.registry->read(terminalProvider), till.store(),
                            till.registry->read(apiProvider), till.registry->read(trustedClockProvider),
                            [&](const QByteArray &answer) {
                                onScreenThread = onScreenThread || QThread::currentThread() == screenThread;
                                ++reads;
                                ReadBundle read = readBundleAnswer(answer);
                                if (read.data["version"] == "v1") firstMayEnd.acquire();
                                return read;
                            });
        MenuHolder menu(holder);
        QTRY_COMPARE(reads.load(), 1);
        QCOMPARE(holder.status(), LoadStatus::loading);

        holder.refresh();
        QTRY_COMPARE(till.service.count("GET", kBundlePath), 2);
        QSignalSpy bundleChanges(&holder, &BundleHolder::changed);
        QSignalSpy menuChanges(&menu, &MenuHolder::changed);
        firstMayEnd.release();
        QTRY_COMPARE(holder.status(), LoadStatus::value);
        COMPARE_JSON(holder.value()->data["version"], "v2");
        QCOMPARE(menu.status(), LoadStatus::value);
        QCOMPARE(productIdsOf(menu.value()->visibleProducts(std::nullopt, {})), QList<std::int64_t>{11});
        // One thread reads, so the first read ended, and its end was handled, before the second
        // began: nothing but the second was published.
        QCOMPARE(reads.load(), 2);
        QCOMPARE(bundleChanges.count(), 1);
        QCOMPARE(menuChanges.count(), 1);
        COMPARE_JSON(holder.value()->data["version"], "v2");
        QVERIFY(!onScreenThread);
    }

    // A large menu's copy takes a while to pack: a refresh answered meanwhile has its copy written
    // first. The older copy, packed last, must not go over it: the next offline start would sell
    // from older prices than the screen showed.
    void anOverwrittenMenuNeverGoesBackOverTheNewerCopy() {
        Till till;
        auto turn = std::make_shared<int>(0);
        till.service.on("GET", kBundlePath).handle([turn](const ReceivedRequest &) {
            return bundleAnswer({{"version", "v" + std::to_string(++*turn)}});
        });
        QSemaphore firstMayPack;
        const auto unblock = qScopeGuard([&] { firstMayPack.release(); });
        std::atomic<bool> firstPacked = false;
        BundleHolder holder(till.registry->read(terminalProvider), till.store(),
                            till.registry->read(apiProvider), till.registry->read(trustedClockProvider),
                            &readBundleAnswer, [&](const QByteArray &answer) {
                                const bool first = answer.contains(R"("v1")");
                                if (first) firstMayPack.acquire();
                                auto packed = packedAnswerData(answer);
                                if (first) firstPacked = true;
                                return packed;
                            });
        QTRY_COMPARE(holder.status(), LoadStatus::value);
        COMPARE_JSON(holder.value()->data["version"], "v1");

        holder.refresh();
        QTRY_COMPARE(holder.status(), LoadStatus::value);
        COMPARE_JSON(holder.value()->data["version"], "v2");
        const auto keptVersion = [&] {
            const auto kept = awaitTask(till.store().bundleFor(3));
            return kept ? kept->row().version : QString();
        };
        QTRY_COMPARE(keptVersion(), u"v2"_s);

        // The first copy is packed only now; its keeping ends by saying it was overtaken, or
        // (the fault) by writing it.
        DroppedCopies dropped;
        firstMayPack.release();
        QTRY_VERIFY(firstPacked.load());
        QTRY_VERIFY(dropped.count() > 0 || keptVersion() != u"v2"_s);
        QCOMPARE(keptVersion(), u"v2"_s);
        QCOMPARE(holder.notKept(), std::nullopt);
    }

    void browserFollowsTheMenuAndItsInputs() {
        Till till;
        till.service.on("GET", kBundlePath).reply(200, {{"data", kBundleShelf}}).delay(100ms);
        VisibleProducts &visible = till.registry->read(visibleProductsProvider);
        CategoryCounts &counts = till.registry->read(categoryCountsProvider);
        QVERIFY(visible.products().empty());
        QVERIFY(counts.counts().empty());

        till.settled();
        QCOMPARE(productIdsOf(visible.products()), (QList<std::int64_t>{10, 11, 12}));
        QCOMPARE(counts.counts(), (std::map<std::int64_t, int>{{1, 2}, {2, 1}}));
        till.registry->set(selectedCategoryProvider, std::optional<std::int64_t>(1));
        QCOMPARE(productIdsOf(visible.products()), (QList<std::int64_t>{10, 12}));
        till.registry->set(searchProvider, u"pz-"_s);
        QCOMPARE(productIdsOf(visible.products()), (QList<std::int64_t>{10}));

        // A refresh keeps the grid as it is until the new menu is built.
        till.service.on("GET", kBundlePath)
            .reply(200, {{"data", {{"products", {kBundleShelf["products"][1]}}}}});
        refreshMenu(till.registry.registry());
        QCOMPARE(productIdsOf(visible.products()), (QList<std::int64_t>{10}));
        till.settled();
        QVERIFY(visible.products().empty());
        QCOMPARE(counts.counts(), (std::map<std::int64_t, int>{{2, 1}}));
    }

    void aPictureUsedTwiceIsFetchedOnce() {
        Till till;
        const QString folder = till.registry.tempPath() + u"/images"_s;
        awaitTask(ImageStore::init(folder));
        QVERIFY(ImageStore::instance());
        const std::string picture = (till.service.baseUrl() + u"pictures/pizza.png"_s).toStdString();
        till.service.on("GET", u"pictures/pizza.png"_s).replyRaw(200, pictureBytes(), "image/png");
        till.service.on("GET", kBundlePath)
            .reply(200, {{"data",
                          {{"categories", {{{"id", 1}, {"image_url", picture}}}},
                           {"products",
                            {{{"id", 10}, {"image_url", picture}}, {{"id", 11}, {"image_url", picture}}}}}}});
        till.settled();
        QTRY_VERIFY(QFile::exists(ImageStore::instance()->pathFor(QString::fromStdString(picture))));
        QCOMPARE(till.service.count("GET", u"pictures/pizza.png"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TestMenuBundle)
#include "tst_menu_bundle.moc"
