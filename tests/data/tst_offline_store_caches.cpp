#include "support/metatypes.h"
// Copies of service answers: reads kept by key and company, menu bundles with their staleness, and
// dispatch boards.

#include "core/bounded_json.h"
#include "support/offline_store_ground.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Writes a kept copy as it is, bypassing what the store would write.
void keepPayload(OfflineStoreGround &g, std::int64_t branchId, const QByteArray &payload) {
    auto row = BundleSnapshotsCompanion::insert(u"v1"_s, g.at(0), g.at(0), SqlBlob{payload});
    row.branchId = branchId;
    awaitTask(g.db.insert(row));
}

// A packed copy whose first four bytes claim another length for its text.
QByteArray claiming(quint32 size, QByteArray packed) {
    for (int i = 0; i < 4; ++i)
        packed[i] = char((size >> (24 - 8 * i)) & 0xff);
    return packed;
}
} // namespace

class TestOfflineStoreCaches : public QObject {
    Q_OBJECT

private slots:
    void aReadIsKeptOncePerKey() {
        OfflineStoreGround g;
        g.clock.set(g.at(1));
        awaitTask(g.store.rememberRead(u"rider:me"_s, Json{{"name", "Ana"}}));
        g.clock.set(g.at(2));
        awaitTask(g.store.rememberRead(u"rider:me"_s, Json{{"name", "Bea"}}));
        QCOMPARE(g.column(u"server_reads"_s, u"company_id"_s), std::vector<SqlValue>{std::int64_t(0)});
        const auto read = awaitTask(g.store.lastRead(u"rider:me"_s));
        QVERIFY(read);
        QVERIFY(read->payload == (Json{{"name", "Bea"}}));
        QCOMPARE(read->fetchedAt, StoredDateTime(g.at(2)));
        QCOMPARE(awaitTask(g.store.lastRead(u"rider:orders"_s)), std::nullopt);
    }

    void aReadBelongsToExactlyOneCompany() {
        OfflineStoreGround g;
        awaitTask(g.store.rememberRead(u"cash_moves:9"_s, Json::array({1, 2})));
        awaitTask(g.store.scopeTo(7));
        QCOMPARE(awaitTask(g.store.lastRead(u"cash_moves:9"_s)), std::nullopt);
        awaitTask(g.store.rememberRead(u"cash_moves:9"_s, Json::array({3})));
        QVERIFY(awaitTask(g.store.lastRead(u"cash_moves:9"_s))->payload == Json::array({3}));
        awaitTask(g.store.scopeTo(std::nullopt));
        QVERIFY(awaitTask(g.store.lastRead(u"cash_moves:9"_s))->payload == Json::array({1, 2}));
    }

    void aBundleWithoutItsFieldsIsFreshForADay() {
        OfflineStoreGround g;
        g.clock.set(g.at(10));
        const Json bundle{{"settings", {{"pos.offline_login_days", 3}}}};
        awaitTask(g.store.saveBundle(3, bundle));
        const auto cached = awaitTask(g.store.bundleFor(3));
        QVERIFY(cached);
        QCOMPARE(cached->row().version, QString());
        QCOMPARE(cached->row().maxAgeHours, 24);
        QCOMPARE(cached->row().generatedAt, StoredDateTime(g.at(10)));
        QCOMPARE(cached->row().fetchedAt, StoredDateTime(g.at(10)));
        QVERIFY(cached->payload() == bundle);
        const UtcTime generated = g.at(10);
        QCOMPARE(cached->age(generated + 5h), Microseconds(5h));
        QVERIFY(!cached->isStaleAt(generated + 24h));
        QVERIFY(cached->isStaleAt(generated + 24h + 1us));
        // A local time is the same instant.
        QVERIFY(!cached->isStaleAt(LocalTime(generated + 24h, 3 * 3600)));
        QVERIFY(cached->isStaleAt(LocalTime(generated + 24h + 1us, -3 * 3600)));
    }

    // The text is kept as it came, packed: it unpacks to exactly the service's bytes, and the bundle
    // reads back whole.
    void aBundleKeptFromItsTextUnpacksToThatText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray(R"({"version":"v2","products":[]})");
        QTest::newRow("beyond ASCII") << QByteArray(R"({"version":"Caf\u00e9","name":"Café ☕ 𝄞"})");
        QTest::newRow("spaced as sent") << QByteArray("{ \"version\" : \"v3\" ,\n \"products\": [ ] }");
    }
    void aBundleKeptFromItsTextUnpacksToThatText() {
        QFETCH(QByteArray, text);
        OfflineStoreGround g;
        const Json bundle = bounded_json::parse(text);
        awaitTask(g.store.savePackedBundle(3, bundle, packBundleText(text)));
        const auto stored = awaitTask(g.db.query(u"SELECT typeof(payload) AS kind FROM bundle_snapshots"_s));
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored.front().at(u"kind"), SqlValue(u"blob"_s));
        const auto cached = awaitTask(g.store.bundleFor(3));
        QVERIFY(cached);
        QVERIFY(cached->payload() == bundle);
        QCOMPARE(unpackBundleText(cached->row().payload), text);
    }

    // A menu's text repeats itself: the kept copy is a fraction of it.
    void aLargeBundleIsKeptAtAFractionOfItsText() {
        OfflineStoreGround g;
        Json products = Json::array();
        for (int i = 0; i < 2'000; ++i)
            products.push_back({{"id", i}, {"name", "Pizza " + std::to_string(i)}, {"price", 9.5}});
        const Json bundle{{"version", "v1"}, {"products", products}};
        awaitTask(g.store.saveBundle(3, bundle));
        const auto size = awaitTask(g.db.query(u"SELECT length(payload) AS size FROM bundle_snapshots"_s));
        QVERIFY(std::get<std::int64_t>(size.front().at(u"size")) * 5 < std::int64_t(bundle.dump().size()));
        QVERIFY(awaitTask(g.store.bundleFor(3))->payload() == bundle);
    }

    void stalenessRunsFromGenerationForTheBundlesOwnWindow_data() {
        QTest::addColumn<Json>("maxAge");
        QTest::addColumn<bool>("stale");
        QTest::newRow("48 hours") << Json(48) << false;
        QTest::newRow("24 hours") << Json(24) << true;
        QTest::newRow("30.9 hours, cut to 30") << Json(30.9) << false;
        QTest::newRow("29.9 hours, cut to 29") << Json(29.9) << true;
        QTest::newRow("beyond any clock") << Json(1e300) << false;
    }
    void stalenessRunsFromGenerationForTheBundlesOwnWindow() {
        QFETCH(Json, maxAge);
        QFETCH(bool, stale);
        OfflineStoreGround g;
        const UtcTime now = g.at(0);
        g.clock.set(now);
        // Generated 30 hours ago, given in another offset, fetched just now.
        const QString generated = toIsoUtcText(now - 30h).replace(u"Z"_s, u"+00:00"_s);
        awaitTask(g.store.saveBundle(
            3,
            Json{{"version", "v9"}, {"generated_at", generated.toStdString()}, {"max_age_hours", maxAge}}));
        const auto cached = awaitTask(g.store.bundleFor(3));
        QCOMPARE(cached->row().version, u"v9"_s);
        QCOMPARE(cached->row().generatedAt, StoredDateTime(now - 30h));
        QCOMPARE(cached->isStaleAt(now), stale);
    }

    void anUnreadableGenerationTimeIsNow() {
        OfflineStoreGround g;
        g.clock.set(g.at(5));
        awaitTask(g.store.saveBundle(3, Json{{"generated_at", "yesterday"}}));
        QCOMPARE(awaitTask(g.store.bundleFor(3))->row().generatedAt, StoredDateTime(g.at(5)));
    }

    void aFieldOfTheWrongTypeWritesNothing_data() {
        QTest::addColumn<Json>("bundle");
        QTest::newRow("version a number") << Json{{"version", 9}};
        QTest::newRow("generated_at a number") << Json{{"generated_at", 1700000000}};
        QTest::newRow("max_age_hours text") << Json{{"max_age_hours", "24"}};
        QTest::newRow("max_age_hours a flag") << Json{{"max_age_hours", true}};
    }
    void aFieldOfTheWrongTypeWritesNothing() {
        QFETCH(Json, bundle);
        OfflineStoreGround g;
        awaitTask(g.store.saveBundle(3, Json{{"version", "v1"}}));
        QVERIFY_THROWS_EXCEPTION(BundleFormatError, awaitTask(g.store.saveBundle(3, bundle)));
        QCOMPARE(awaitTask(g.store.bundleFor(3))->row().version, u"v1"_s);
    }

    // A copy the till wrote from a bundle of JSON null reads as an empty map.
    void aStoredNullReadsAsAnEmptyMap() {
        OfflineStoreGround g;
        keepPayload(g, 3, packBundleText("null").bytes);
        const auto cached = awaitTask(g.store.bundleFor(3));
        QVERIFY(cached);
        QVERIFY(cached->payload() == Json::object());
    }

    // A copy that cannot be read back whole is no copy: reading it fails with its own error, never
    // with an empty menu, and whatever asks for any bundle's settings finds none.
    void aDamagedCopyIsNoCopy_data() {
        QTest::addColumn<QByteArray>("payload");
        const QByteArray text = R"({"version": "v1", "products": [{"id": 1, "name": "Cola"}]})";
        const QByteArray packed = packBundleText(text).bytes;
        QTest::newRow("not JSON") << packBundleText(R"({"products": [)").bytes;
        // Nested past the bound of outside JSON: a damaged copy, not one to walk 10,000 levels down.
        QTest::newRow("a name nested 10,000 deep")
            << packBundleText(R"({"products": [{"id": 1, "name": )" + QByteArray(10'000, '[') +
                              QByteArray(10'000, ']') + "}]}")
                   .bytes;
        QTest::newRow("a list, not a map") << packBundleText("[]").bytes;
        QTest::newRow("cut short") << packed.chopped(4);
        QTest::newRow("cut to its size") << packed.left(4);
        QTest::newRow("empty") << QByteArray();
        QByteArray garbled = packed;
        for (qsizetype i = 8; i < garbled.size() - 4; i += 3)
            garbled[i] = char(garbled[i] ^ 0x5a);
        QTest::newRow("garbled") << garbled;
        // The first four bytes say how long the text is: a claim is checked, never trusted.
        QTest::newRow("claims 4 GB, holds two bytes") << claiming(0xF3001F21u, packBundleText("{}").bytes);
        QTest::newRow("claims one byte, holds more") << claiming(1, packed);
    }
    void aDamagedCopyIsNoCopy() {
        QFETCH(QByteArray, payload);
        OfflineStoreGround g;
        keepPayload(g, 3, payload);
        QVERIFY_THROWS_EXCEPTION(KeptBundleDamaged, awaitTask(g.store.bundleFor(3)));
        QCOMPARE(awaitTask(g.store.anyBundle()), std::nullopt);
        awaitTask(g.store.followTerminal(TerminalPlace{.companyId = 7, .branchId = 3}));
        QCOMPARE(awaitTask(g.store.anyBundle()), std::nullopt);
        // A bundle kept for another branch is still read, in its place.
        awaitTask(g.store.saveBundle(4, Json{{"version", "of 4"}}));
        QCOMPARE(awaitTask(g.store.anyBundle())->row().version, u"of 4"_s);
    }

    // Unpacking never takes more room than a bundle can have, whatever a copy says of itself.
    void unpackingStopsAtItsBound() {
        const QByteArray text(4'096, 'a');
        QCOMPARE(unpackBundleText(packBundleText(text), 4'096), text);
        QCOMPARE(unpackBundleText(packBundleText(text), 4'095), QByteArray());
        QCOMPARE(unpackBundleText(SqlBlob{claiming(4'095, packBundleText(text).bytes)}, 8'192), QByteArray());
        // Two bytes of text claiming 4 GB once had 4 GB reserved for them, and read as that text.
        QCOMPARE(unpackBundleText(SqlBlob{claiming(0xF3001F21u, packBundleText("{}").bytes)}), QByteArray());
    }

    void anyBundlePrefersTheTerminalsBranch() {
        OfflineStoreGround g;
        QCOMPARE(awaitTask(g.store.anyBundle()), std::nullopt);
        QCOMPARE(awaitTask(g.store.bundleFor(3)), std::nullopt);
        g.clock.set(g.at(1));
        awaitTask(g.store.saveBundle(3, Json{{"version", "of 3"}}));
        g.clock.set(g.at(2));
        awaitTask(g.store.saveBundle(4, Json{{"version", "of 4"}}));
        g.clock.set(g.at(3));
        awaitTask(g.store.saveBundle(5, Json{{"version", "of 5"}}));
        g.clock.set(g.at(0));
        awaitTask(g.store.saveBundle(4, Json{{"version", "of 4 again"}}));

        // No terminal: the one fetched last.
        QCOMPARE(awaitTask(g.store.anyBundle())->row().version, u"of 5"_s);
        awaitTask(g.store.followTerminal(TerminalPlace{.companyId = 7, .branchId = 4}));
        QCOMPARE(awaitTask(g.store.anyBundle())->row().version, u"of 4 again"_s);
        // A branch with no bundle of its own falls back the same way.
        awaitTask(g.store.followTerminal(TerminalPlace{.companyId = 7, .branchId = 6}));
        QCOMPARE(awaitTask(g.store.anyBundle())->row().version, u"of 5"_s);
    }

    void boardsFollowTheCompanyRule() {
        OfflineStoreGround g;
        g.clock.set(g.at(8));
        const Json rows = Json::array({{{"id", 1}}, {{"id", 2}}});
        awaitTask(g.store.rememberBoard(4, std::nullopt, rows));
        awaitTask(g.store.scopeTo(5));
        awaitTask(g.store.rememberBoard(3, u"2024-03-05"_s, rows));
        auto board = awaitTask(g.store.board(3));
        QVERIFY(board);
        QCOMPARE(board->companyId, std::optional<std::int64_t>(5));
        QCOMPARE(board->businessDate, std::optional(u"2024-03-05"_s));
        QCOMPARE(board->payload, uR"([{"id":1},{"id":2}])"_s);
        QCOMPARE(board->fetchedAt, StoredDateTime(g.at(8)));

        awaitTask(g.store.scopeTo(7));
        QCOMPARE(awaitTask(g.store.board(3)), std::nullopt);
        // Stored while unscoped: every scope sees it, and scoping does not stamp it.
        board = awaitTask(g.store.board(4));
        QVERIFY(board);
        QCOMPARE(board->companyId, std::nullopt);
        QCOMPARE(board->businessDate, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestOfflineStoreCaches)
#include "tst_offline_store_caches.moc"
