// The offline store's company scope and its outbox of sales: what a scope shows and stamps, the
// choice of the next sale to send, the outcome of each attempt and the pending count.

#include "support/offline_store_ground.h"
#include "support/test_registry.h"

#include <QFileInfo>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
using Company = std::optional<std::int64_t>;

// Builds a row for direct insertion, past the store, so that a test can choose the company or
// leave it out whatever the scope. The uuid doubles as the local reference and the holding time as
// the creation time.
LocalHoldsCompanion parked(const QString &uuid, Company company, UtcTime heldAt) {
    auto c = LocalHoldsCompanion::insert(uuid, 3, u"dine_in"_s, heldAt, u"{}"_s, u"{}"_s, uuid, heldAt);
    c.companyId = company;
    return c;
}

// Leaves the ids in the order of the rows, so the tests compare sorting along with contents.
QList<std::int64_t> idsOf(const std::vector<OutboxOrder> &rows) { return fieldOf(rows, &OutboxOrder::id); }
} // namespace

// Most slots follow the life of a sale: holdSale stores it as pending, nextToSync picks it,
// markSyncing claims it, and markSynced, markDiscrepancy, markRejected or markFailed records the
// answer. Retry and recoverInterrupted bring a sale back to pending. Each slot works on a database
// of its own. Where the store's own calls cannot produce a row, such as one of another company or
// in an unknown state, the slot writes through g.db instead.
class TestOfflineStoreOutbox : public QObject {
    Q_OBJECT

    // Stores one sale rung at `minute` and yields its id.
    static std::int64_t sale(OfflineStoreGround &g, const QString &uuid, int minute,
                             std::optional<QString> settlesHold = std::nullopt,
                             std::optional<std::int64_t> settlesOrder = std::nullopt) {
        awaitTask(g.store.holdSale(3, uuid, u"L-"_s + uuid, Json{{"uuid", uuid.toStdString()}},
                                   Json{{"total", 10.5}}, g.at(minute), settlesHold, settlesOrder));
        // The id is looked up by client uuid, which is unique in the table. For a uuid stored
        // before, this yields the id of the first sale, since holdSale ignores the second.
        const auto rows =
            awaitTask(g.db.select<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, uuid)}));
        return rows.at(0).id;
    }

private slots:
    void theRegistrysStoreStartsUnscopedWithoutTouchingTheDatabase() {
        auto secrets = std::make_shared<InMemorySecrets>();
        TestRegistry registry;
        // The in-memory backend counts its calls, which lets the test see whether anything has
        // asked for a secret yet.
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(new InMemorySecretBackend(secrets)));
        auto &db = registry->put(
            databaseProvider,
            std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider), registry.tempPath()));
        OfflineStore &store = registry->read(offlineStoreProvider);
        // Reading the provider again yields the same object, so every reader in a registry shares
        // one scope.
        QCOMPARE(&registry->read(offlineStoreProvider), &store);
        // Creating the store has read no secret so far. The insert that follows is the first use
        // of the database.
        QCOMPARE(secrets->calls(InMemorySecrets::Op::Read), 0);
        awaitTask(db.insert(parked(u"of5"_s, 5, UtcTime())));
        // The row belongs to company 5 and is still listed, which shows that the store starts with
        // no scope.
        QCOMPARE(uuidsOf(awaitTask(store.localHolds())), QStringList{u"of5"_s});
        // Closed while the registry still exists, since the database's file lies under the
        // registry's temporary path.
        awaitTask(db.close());
    }

    void scopeShowsItsCompanyAndRowsOfNone_data() {
        QTest::addColumn<Company>("scope");
        QTest::addColumn<QStringList>("seen");
        // One order each of company 5, of no company and of company 7, held at minutes 1, 2 and 3.
        // Each expected list follows that order of time.
        QTest::newRow("unscoped: every row") << Company() << QStringList{u"of5"_s, u"none"_s, u"of7"_s};
        QTest::newRow("7: its own and the unstamped") << Company(7) << QStringList{u"none"_s, u"of7"_s};
        QTest::newRow("5: its own and the unstamped") << Company(5) << QStringList{u"of5"_s, u"none"_s};
    }
    void scopeShowsItsCompanyAndRowsOfNone() {
        QFETCH(Company, scope);
        QFETCH(QStringList, seen);
        OfflineStoreGround g;
        awaitTask(g.db.insert(parked(u"of5"_s, 5, g.at(1))));
        awaitTask(g.db.insert(parked(u"none"_s, std::nullopt, g.at(2))));
        awaitTask(g.db.insert(parked(u"of7"_s, 7, g.at(3))));
        // Not awaited: the scope holds for the query started next, before any stamping ends.
        auto scoping = g.store.scopeTo(scope);
        QCOMPARE(uuidsOf(awaitTask(g.store.localHolds())), seen);
        awaitTask(std::move(scoping));
        // By now the row of no company has been stamped with the scope, if there is one. The list
        // must be the same before and after, so a reader cannot notice when the stamping ends.
        QCOMPARE(uuidsOf(awaitTask(g.store.localHolds())), seen);
    }

    void scopingStampsOnlyTheFiveTablesRowsOfNone() {
        OfflineStoreGround g;
        const auto t = g.at(0);
        awaitTask(g.db.insert(parked(u"none"_s, std::nullopt, t)));
        awaitTask(g.db.insert(parked(u"of5"_s, 5, t)));
        // From here on each further table gets one row without a company, so its company column
        // below holds exactly one value.
        awaitTask(g.db.insert(LocalShiftsCompanion::insert(u"d1"_s, 3, 4, t)));
        auto hold = ServerHoldsCompanion::insert(3, u"{}"_s, t);
        hold.orderId = 40;
        awaitTask(g.db.insert(hold));
        awaitTask(g.db.insert(OutboxSpendsCompanion::insert(u"sp"_s, 3, t, u"{}"_s, 1.0, t)));
        awaitTask(g.db.insert(
            OutboxCashMovementsCompanion::insert(u"cm"_s, 3, u"d1"_s, u"in"_s, 1.0, 1, u"Float"_s, t, t)));
        auto round = PendingRoundsCompanion::insert(3, u"{}"_s, t);
        round.orderId = 57;
        awaitTask(g.db.insert(round));
        awaitTask(g.db.insert(DispatchEventsCompanion::insert(3, u"assign"_s, t, t)));
        auto board = BoardSnapshotsCompanion::insert(u"[]"_s, t);
        board.branchId = 3;
        awaitTask(g.db.insert(board));

        // Unscoping stamps nothing.
        awaitTask(g.store.scopeTo(std::nullopt));
        // With no scope there is no company to write: the unstamped row stays empty and the other
        // keeps 5.
        QCOMPARE(g.column(u"local_holds"_s, u"company_id"_s), (std::vector<SqlValue>{std::monostate{}, 5LL}));

        awaitTask(g.store.scopeTo(7));
        const SqlValue seven = 7LL, none = std::monostate{};
        // Stamping fills only an empty company. The row of company 5 is not taken over by the new
        // scope.
        QCOMPARE(g.column(u"local_holds"_s, u"company_id"_s), (std::vector<SqlValue>{seven, 5LL}));
        for (const auto *table : {"local_shifts", "server_holds", "outbox_spends", "outbox_cash_movements"})
            QCOMPARE(g.column(QString::fromLatin1(table), u"company_id"_s), std::vector<SqlValue>{seven});
        // These three tables are left out of the stamping, so their older rows stay without a
        // company when the scope changes. A round still gets one when it is queued under a scope.
        for (const auto *table : {"pending_rounds", "dispatch_events", "board_snapshots"})
            QCOMPARE(g.column(QString::fromLatin1(table), u"company_id"_s), std::vector<SqlValue>{none});
        // The rows of company 5 stay out of company 7's queries.
        QCOMPARE(uuidsOf(awaitTask(g.store.localHolds())), QStringList{u"none"_s});
    }

    void holdingASaleTwiceKeepsTheFirst() {
        OfflineStoreGround g;
        g.clock.set(g.at(30));
        // Taken in local time, kept as the same instant in UTC.
        const LocalTime rung(g.at(5), 5 * 3600);
        // Rung at an offset of five hours ahead of UTC; the checks below expect the same instant,
        // minute 5, marked as UTC.
        awaitTask(
            g.store.holdSale(3, u"u1"_s, u"L-1"_s, Json{{"a", 1}}, Json{{"total", 2.5}}, rung, u"h1"_s, 57));
        // Everything but the uuid differs here. The call does not throw, and it changes nothing:
        // branch, texts and time stay as first stored, and the missing hold and order do not erase
        // h1 and 57. Storing a sale again after an unsure first attempt therefore neither doubles
        // nor alters it.
        awaitTask(g.store.holdSale(4, u"u1"_s, u"L-2"_s, Json{{"a", 2}}, Json{{"total", 9}}, g.at(6),
                                   std::nullopt, std::nullopt));
        const auto rows = awaitTask(g.store.allHeld());
        QCOMPARE(rows.size(), std::size_t(1));
        const OutboxOrder &row = rows.front();
        QCOMPARE(row.branchId, 3);
        QCOMPARE(row.localRef, u"L-1"_s);
        QCOMPARE(row.payload, uR"({"a":1})"_s);
        QCOMPARE(row.quotedTotals, uR"({"total":2.5})"_s);
        QVERIFY(row.rungAt.isUtc());
        QCOMPARE(row.rungAt.instant(), g.at(5));
        QCOMPARE(row.settlesHoldUuid, std::optional(u"h1"_s));
        QCOMPARE(row.settlesOrderId, std::optional<std::int64_t>(57));
        QCOMPARE(row.status, u"pending"_s);
        QCOMPARE(row.attempts, 0);
        QCOMPARE(row.createdAt, StoredDateTime(g.at(30)));
    }

    void nextToSyncSkipsSalesThatWait() {
        OfflineStoreGround g;
        // The answer is a list of at most one sale, and an empty list means that nothing can go
        // now.
        QVERIFY(awaitTask(g.store.nextToSync()).empty());

        // By time the order is z, a, b, c, yet only c is free to go at first: z gets refused, a
        // waits for the parked order h1 to receive an order id, and b waits for a round of order
        // 57.
        const auto settlesParked = sale(g, u"a"_s, 1, u"h1"_s);
        const auto settlesServer = sale(g, u"b"_s, 2, std::nullopt, 57);
        const auto plain = sale(g, u"c"_s, 3);
        const auto older = sale(g, u"z"_s, 0);
        awaitTask(g.store.markRejected(older, u"refused"_s));
        // A round for order 57 that may still go holds its sale back.
        awaitTask(g.store.queueRound(3, std::nullopt, 57, Json::object(), u"12"_s));
        QCOMPARE(idsOf(awaitTask(g.store.nextToSync())), QList{plain});
        // Refused, the round waits for somebody to look at it; its payment does not wait behind it
        // unseen: it goes, and its own answer says what became of it.
        awaitTask(g.store.markRoundFailed(57, u"conflict"_s));
        QCOMPARE(idsOf(awaitTask(g.store.nextToSync())), QList{settlesServer});
        // Sent again, the round goes first once more.
        awaitTask(g.store.retryRound(57));
        QCOMPARE(idsOf(awaitTask(g.store.nextToSync())), QList{plain});

        // The parked order went up: its sale goes first, in the order it was rung.
        awaitTask(g.store.linkHold(u"h1"_s, 88));
        // Linking h1 gives sale a its order id. Rung at minute 1, it now comes before c from
        // minute 3.
        QCOMPARE(idsOf(awaitTask(g.store.nextToSync())), QList{settlesParked});
        awaitTask(g.store.markSyncing(settlesParked));
        // A sale being sent is no longer offered, so asking again during a send cannot pick it
        // twice.
        QCOMPARE(idsOf(awaitTask(g.store.nextToSync())), QList{plain});
        awaitTask(g.store.markSynced(plain, u"A-1"_s, 901));

        // Sale b is still pending, but the round of order 57 holds it back, so the answer is empty
        // although a sale is unsent.
        QVERIFY(awaitTask(g.store.nextToSync()).empty());
        // With the round gone nothing stands before the payment, just as when the round was
        // refused.
        awaitTask(g.store.dropRound(57));
        QCOMPARE(idsOf(awaitTask(g.store.nextToSync())), QList{settlesServer});
    }

    void equalTimesKeepTheOrderOfStoring() {
        OfflineStoreGround g;
        const auto first = sale(g, u"x"_s, 4);
        const auto second = sale(g, u"y"_s, 4);
        const auto later = sale(g, u"w"_s, 5);
        // Among sales of one instant the first stored goes first. The full list is the exact
        // reverse, newest first and last stored first, so the tie is broken by storing order in
        // both directions.
        QCOMPARE(idsOf(awaitTask(g.store.nextToSync())), QList{first});
        QCOMPARE(idsOf(awaitTask(g.store.allHeld())), (QList{later, second, first}));
    }

    // The reads that must not grow with the sales that went up: each takes the rows it needs, by
    // state, drawer or time sent, and the rest stay unread.
    void readsTakeOnlyTheRowsTheyNeed() {
        OfflineStoreGround g;
        // The drawer is given only inside the payload, under shift_client_uuid; the drawer reads
        // below depend on its being copied to a column as the sale is stored.
        const auto drawerSale = [&](const QString &uuid, int minute, const char *drawer) {
            awaitTask(g.store.holdSale(3, uuid, u"L-"_s + uuid, Json{{"shift_client_uuid", drawer}},
                                       Json{{"total", 1}}, g.at(minute), std::nullopt, std::nullopt));
            return awaitTask(
                       g.db.select<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, uuid)}))
                .at(0)
                .id;
        };
        const auto old = drawerSale(u"old"_s, 1, "d0");
        const auto early = drawerSale(u"early"_s, 2, "d1");
        const auto late = drawerSale(u"late"_s, 3, "d1");
        const auto refused = drawerSale(u"refused"_s, 4, "d1");
        const auto priced = drawerSale(u"priced"_s, 5, "d1");
        const auto waiting = drawerSale(u"waiting"_s, 6, "d1");
        const auto nodrawer = sale(g, u"nodrawer"_s, 7);
        // Puts the sale into a state that the store's own calls never set in these tests, to see
        // how the reads treat a status they do not know.
        awaitTask(g.db.execute(u"UPDATE outbox_orders SET status = 'queued' WHERE id = ?"_s, {nodrawer}));
        // The clock supplies syncedAt: minute 10 for old and early, minute 20 for late and priced.
        // The later cut-off at minute 20 separates the two groups.
        g.clock.set(g.at(10));
        awaitTask(g.store.markSynced(old, u"A-1"_s, 1));
        awaitTask(g.store.markSynced(early, u"A-2"_s, 2));
        g.clock.set(g.at(20));
        awaitTask(g.store.markSynced(late, u"A-3"_s, 3));
        awaitTask(g.store.markDiscrepancy(priced, u"A-4"_s, 4, Json{{"total", 2}}));
        awaitTask(g.store.markRejected(refused, u"No."_s));

        // Unsent are the pending sale and the one in the unknown state. Refused and differing
        // sales are counted on their own, and the total takes in the three synced ones: 2 + 1 + 1
        // + 3 = 7.
        QCOMPARE(awaitTask(g.store.outboxCounts()),
                 (OutboxCounts{.unsent = 2, .rejected = 1, .discrepancy = 1, .all = 7}));
        const auto page = awaitTask(g.store.heldPage(3));
        // The three newest by ringing time, whatever their state: minutes 7, 6 and 5. The payload
        // comes back empty to show that it was not read, so a caller needing it must fetch the
        // sale whole.
        QCOMPARE(idsOf(page), (QList{nodrawer, waiting, priced}));
        QVERIFY(std::ranges::all_of(page, [](const OutboxOrder &row) { return row.payload.isEmpty(); }));

        // Without a time only pending and refused sales are wanted. The sale in the unknown state
        // is left out here, though the counts above include it as unsent.
        QCOMPARE(idsOf(awaitTask(g.store.heldForSales(std::nullopt))), (QList{waiting, refused}));
        const auto board = awaitTask(g.store.heldForSales(StoredDateTime(g.at(20))));
        // With a time, sales that reached the service at or after it join the list. The bound is
        // inclusive: late and priced were sent exactly at minute 20 and appear, while those of
        // minute 10 do not.
        QCOMPARE(idsOf(board), (QList{waiting, priced, refused, late}));
        // The board sorts them without their payloads: a busy day's payloads are megabytes.
        QVERIFY(std::ranges::all_of(board, [](const OutboxOrder &row) { return row.payload.isEmpty(); }));
        QCOMPARE(board.at(1).syncedAt, std::optional(StoredDateTime(g.at(20))));

        // A drawer's list takes its sales in every state, newest first. Left out are the sale of
        // d0 and the one that names no drawer.
        QCOMPARE(idsOf(awaitTask(g.store.drawerSales(u"d1"_s))),
                 (QList{waiting, priced, refused, late, early}));
        QCOMPARE(awaitTask(g.store.drawerSales(u"d1"_s)).front().payload,
                 u"{\"shift_client_uuid\":\"d1\"}"_s);
        // Waiting and refused make two: for a drawer a refused sale still counts as unsent,
        // although outboxCounts lists it separately. The one with differing totals has reached the
        // service and does not count.
        QCOMPARE(awaitTask(g.store.drawerUnsentCount(u"d1"_s)), 2);
        QCOMPARE(awaitTask(g.store.drawerUnsentCount(u"d0"_s)), 0);
    }

    // What the board and the drawer's figures read is kept beside the payload as a sale is stored.
    void payloadColumns_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<OutboxPayloadColumns>("columns");
        // Payments are written anew from the parsed value and not cut out of the payload, so the
        // spaces vanish and 1.10 becomes 1.1.
        QTest::newRow("all three")
            << uR"({"shift_client_uuid": "d1", "type": "dine_in", "payments": [{"method": "cash", "amount": 1.10}]})"_s
            << OutboxPayloadColumns{u"d1"_s, u"dine_in"_s, uR"([{"method":"cash","amount":1.1}])"_s};
        // The two fields treat a wrong type differently: a numeric order type is kept as its text,
        // 5, while a numeric drawer counts as no drawer.
        QTest::newRow("a type that is no text, a drawer that is no text")
            << uR"({"shift_client_uuid": 7, "type": 5})"_s << OutboxPayloadColumns{{}, u"5"_s, {}};
        // A null under payments is kept as the text null, which differs from the empty column of a
        // payload that does not name payments at all.
        QTest::newRow("null type, null payments")
            << uR"({"type": null, "payments": null})"_s << OutboxPayloadColumns{{}, u""_s, u"null"_s};
        // An object without a type gives empty text, not a missing value. A missing order type is
        // left for payloads that are not an object or cannot be parsed, as in the two rows below.
        QTest::newRow("nothing named") << u"{}"_s << OutboxPayloadColumns{{}, u""_s, {}};
        QTest::newRow("not an object") << u"[1]"_s << OutboxPayloadColumns{};
        QTest::newRow("not JSON") << u"{\"type\": "_s << OutboxPayloadColumns{};
    }
    void payloadColumns() {
        QFETCH(QString, payload);
        QFETCH(OutboxPayloadColumns, columns);
        const OutboxPayloadColumns read = outboxPayloadColumns(payload);
        QCOMPARE(read.drawer, columns.drawer);
        QCOMPARE(read.orderType, columns.orderType);
        QCOMPARE(read.payments, columns.payments);
        // The insert companion works out the same three columns from the payload by itself, so a
        // row built through it needs no separate step to fill them, and both ways must agree.
        const auto row =
            OutboxOrdersCompanion::insert(u"s"_s, 3, UtcTime(), payload, u"{}"_s, u"R"_s, UtcTime());
        QCOMPARE(row.shiftClientUuid.get(), columns.drawer);
        QCOMPARE(row.orderType.get(), columns.orderType);
        QCOMPARE(row.payments.get(), columns.payments);
    }

    // The board's rows carry their order type; the cards read theirs whole by id; a drawer's figures
    // read its sales' payments and quoted totals, newest first, parsed.
    void boardAndFigureReads() {
        OfflineStoreGround g;
        const auto stored = [&](const QString &uuid, int minute, const QString &payload,
                                const QString &totals) {
            // Inserted as raw text, past holdSale, because that call takes JSON values and could
            // not store totals that are no JSON.
            awaitTask(g.db.insert(OutboxOrdersCompanion::insert(uuid, 3, g.at(minute), payload, totals,
                                                                u"L-"_s + uuid, g.at(minute))));
            return awaitTask(
                       g.db.select<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, uuid)}))
                .at(0)
                .id;
        };
        const auto paid = stored(
            u"paid"_s, 1,
            uR"({"shift_client_uuid": "d1", "type": "delivery", "payments": [{"method": "card", "amount": 12.5}]})"_s,
            uR"({"total": 12.5})"_s);
        const auto unpaid = stored(u"unpaid"_s, 2, uR"({"shift_client_uuid": "d1"})"_s, u"not json"_s);
        const auto other =
            stored(u"other"_s, 3, uR"({"shift_client_uuid": "d2", "type": "dine_in"})"_s, u"{}"_s);
        const auto broken = stored(u"broken"_s, 4, u"[]"_s, u"{}"_s);
        awaitTask(g.store.markSynced(paid, u"A-1"_s, 41));

        // The paid sale is synced and no time is given, so it drops out. What is left is sorted
        // newest first.
        const auto board = awaitTask(g.store.heldForSales(std::nullopt));
        QCOMPARE(idsOf(board), (QList{broken, other, unpaid}));
        // The payload was an array, so its order type is missing; the sale two places on has an
        // object without a type and reads as empty text. Code using the column has to allow for
        // both.
        QCOMPARE(board.at(0).orderType, std::optional<QString>());
        QCOMPARE(board.at(1).orderType, std::optional(u"dine_in"_s));
        QCOMPARE(board.at(2).orderType, std::optional(u""_s));
        QCOMPARE(fieldOf(board, &OutboxOrder::clientUuid), (QList{u"broken"_s, u"other"_s, u"unpaid"_s}));

        // Unknown ids such as 999 are passed over without an error, and the result is sorted
        // newest first, not in the order asked for. A caller must match rows by id and not by
        // position.
        const auto whole = awaitTask(g.store.heldSales({paid, other, 999}));
        QCOMPARE(idsOf(whole), (QList{other, paid}));
        // The payload comes back exactly as stored, with its spaces, unlike the payments column,
        // which is written anew in compact form.
        QCOMPARE(
            whole.at(1).payload,
            uR"({"shift_client_uuid": "d1", "type": "delivery", "payments": [{"method": "card", "amount": 12.5}]})"_s);
        QCOMPARE(whole.at(1).orderNo, std::optional(u"A-1"_s));

        const auto figures = awaitTask(g.store.drawerSaleFigures(u"d1"_s));
        QCOMPARE(figures.size(), std::size_t(2));
        // The unpaid sale is newer and comes first. Missing payments read as a JSON null, and
        // totals that cannot be parsed read as a discarded value instead of throwing, so one bad
        // row does not stop the drawer's figures.
        QVERIFY(!figures[0].serverOrderId);
        QVERIFY(figures[0].payments.is_null());
        QVERIFY(figures[0].quotedTotals.is_discarded());
        QCOMPARE(figures[1].serverOrderId, std::optional<std::int64_t>(41));
        QCOMPARE(QString::fromStdString(figures[1].payments.dump()),
                 uR"([{"method":"card","amount":12.5}])"_s);
        QCOMPARE(QString::fromStdString(figures[1].quotedTotals.dump()), uR"({"total":12.5})"_s);
        QVERIFY(awaitTask(g.store.drawerSaleFigures(u"d3"_s)).empty());
    }

    // A busy drawer's figures come in the order of its close, newest first and, among sales rung at
    // the same instant, last stored first, however many sales there are and whatever else the index
    // sorts them by.
    void figuresOfABusyDrawerKeepTheCloseOrder() {
        OfflineStoreGround g;
        const int instants = 3;
        // One seed sale for each of the three instants. The bulk insert below copies its rows from
        // these, so many sales share each ringing time.
        for (int minute = 0; minute < instants; ++minute)
            awaitTask(g.db.insert(OutboxOrdersCompanion::insert(u"seed%1"_s.arg(minute), 3, g.at(minute),
                                                                uR"({"shift_client_uuid": "d1"})"_s, u"{}"_s,
                                                                u"L-seed%1"_s.arg(minute), g.at(minute))));
        // Server ids run against the order the sales were stored in, so the index's order within
        // an instant is not the close's.
        const int sales = 2'500;
        // All rows go in through one run on the session. Sale n copies seed n % 3 and gets server
        // id 2500 - n, so the first stored has 2500 and the last has 1: within an instant, ids
        // fall as rowids rise.
        awaitTask(g.db.run([&](SqlSession &s) {
            for (int sale = 0; sale < sales; ++sale)
                s.execute(
                    u"INSERT INTO outbox_orders (client_uuid, branch_id, rung_at, payload, quoted_totals, "
                    u"local_ref, status, attempts, created_at, shift_client_uuid, payments, server_order_id) "
                    u"SELECT ?, branch_id, rung_at, payload, quoted_totals, ?, status, attempts, created_at, "
                    u"shift_client_uuid, payments, ? FROM outbox_orders WHERE client_uuid = ?"_s,
                    {u"s%1"_s.arg(sale), u"L-s%1"_s.arg(sale), std::int64_t(sales - sale),
                     u"seed%1"_s.arg(sale % instants)});
        }));

        QList<std::optional<std::int64_t>> expected;
        // The expected order is read from the table itself with the rule spelled out: newest time
        // first, then highest rowid, which is the last stored.
        for (const SqlRow &row : awaitTask(g.db.query(u"SELECT server_order_id FROM outbox_orders "
                                                      u"ORDER BY rung_at DESC, rowid DESC"_s))) {
            const auto *id = std::get_if<std::int64_t>(&row.at(u"server_order_id"_s));
            // The three seeds were never given a server id, so they appear as empty entries, each
            // at the end of its instant because it was stored first.
            expected.push_back(id ? std::optional(*id) : std::nullopt);
        }
        QList<std::optional<std::int64_t>> read;
        for (const DrawerSaleFigures &sale : awaitTask(g.store.drawerSaleFigures(u"d1"_s)))
            read.push_back(sale.serverOrderId);
        // The length is compared on its own first, 2500 copies and 3 seeds, so that a lost or
        // doubled row is reported as a count.
        QCOMPARE(read.size(), qsizetype(sales + instants));
        QCOMPARE(read, expected);
    }

    // The figures parse the stored bytes in place: only a text is parsed, byte for byte as it was
    // stored, and anything else stored there reads as the figures always took it (no payments, or
    // totals that are no JSON), never as the engine's own text of it.
    void figuresReadOnlyStoredTexts_data() {
        QTest::addColumn<SqlValue>("payments");
        QTest::addColumn<SqlValue>("totals");
        QTest::addColumn<QString>("paymentsRead");
        QTest::addColumn<QString>("totalsRead");
        const QString none = u"null"_s;
        const QString notJson = u"<discarded>"_s;
        // Text outside ASCII takes several bytes per character in UTF-8, so it shows whether the
        // lengths and bytes are taken as stored.
        QTest::newRow("texts beyond ASCII")
            << SqlValue(uR"([{"method":"Überweisung – €","amount":7.25}])"_s)
            << SqlValue(u"{\"total\":7.25}"_s) << uR"([{"method":"Überweisung – €","amount":7.25}])"_s
            << uR"({"total":7.25})"_s;
        // The bytes would parse as valid JSON, but their stored type is a blob. They must read as
        // no payments and as totals that are no JSON, not be converted to text on the way.
        QTest::newRow("bytes, not text")
            << SqlValue(SqlBlob{QByteArray(R"([{"method":"cash","amount":1}])")})
            << SqlValue(SqlBlob{QByteArray(R"({"total":1})")}) << none << notJson;
        QTest::newRow("no payments, totals no JSON")
            << SqlValue() << SqlValue(u"not json"_s) << none << notJson;
    }
    void figuresReadOnlyStoredTexts() {
        QFETCH(SqlValue, payments);
        QFETCH(SqlValue, totals);
        QFETCH(QString, paymentsRead);
        QFETCH(QString, totalsRead);
        OfflineStoreGround g;
        // A plain row is inserted first, because the companion would derive the payments from the
        // payload. The update then puts the test's raw values in; it needs no condition, as this
        // is the only row.
        awaitTask(g.db.insert(OutboxOrdersCompanion::insert(
            u"s"_s, 3, g.at(1), uR"({"shift_client_uuid": "d1"})"_s, u"{}"_s, u"L-s"_s, g.at(1))));
        awaitTask(g.db.run([&](SqlSession &s) {
            s.execute(u"UPDATE outbox_orders SET payments = ?, quoted_totals = ?"_s, {payments, totals});
        }));
        const auto read = awaitTask(g.store.drawerSaleFigures(u"d1"_s));
        QCOMPARE(read.size(), std::size_t(1));
        // The ordered JSON type keeps keys in the order they were read, so the dumped text can be
        // compared with the stored one. The sorting type would put amount before method.
        const auto shown = [](const nlohmann::ordered_json &value) {
            return value.is_discarded() ? u"<discarded>"_s : QString::fromStdString(value.dump());
        };
        QCOMPARE(shown(read[0].payments), paymentsRead);
        QCOMPARE(shown(read[0].quotedTotals), totalsRead);
    }

    // The counts are kept beside the sales, so every kind of write must move them as it moves the
    // rows, and a write that is refused or undone must move neither.
    // A sale the till takes waits for its pages to reach the disk, so it writes the pages a sale
    // needs and no more: its row and the page it spills to, one page of each index (its key's and
    // those of the reads), the counts by state, the key's sequence, the day's serial and the file's
    // header. An index that repeated the sale's payments and totals cost a page more a sale and
    // filled its pages four times as fast.
    void aNumberedSaleWritesOnlyThePagesItNeeds() {
        OfflineStoreGround g;
        // No checkpoint: the log keeps every page each commit wrote, one frame each.
        awaitTask(g.db.execute(u"PRAGMA wal_autocheckpoint = 0"_s));
        // Twenty items give the payload a realistic length, so that the measured sales spill over
        // to a further page as larger sales do.
        Json items = Json::array();
        for (int line = 1; line <= 20; ++line)
            items.push_back({{"variant_id", line * 10}, {"quantity", line % 3 + 1}});
        const Json payload{{"branch_id", 3},
                           {"type", "takeaway"},
                           {"items", items},
                           {"shift_client_uuid", "6f1c2a4e-8d3b-4b7a-9e15-2c6d8f0a1b3c"},
                           {"payments",
                            {{{"method", "cash"}, {"amount", 5000.0}, {"tendered", 6000.0}},
                             {{"method", "card"}, {"amount", 2000.0}, {"payment_account_id", 4}}}}};
        const Json totals{
            {"items_total", 7000.0}, {"discount_amount", 0.0}, {"tax_amount", 1120.0}, {"total", 7000.0}};
        // Counts across both calls of take, so the ringing times go on from minute 5 in the
        // measured batch and no two sales share one.
        int taken = 0;
        const auto take = [&](int count) {
            for (int i = 0; i < count; ++i, ++taken)
                awaitTask(g.store.holdNumberedSale(
                    {.branchId = 3,
                     .clientUuid = QUuid::createUuid().toString(QUuid::WithoutBraces),
                     .payload = payload,
                     .quotedTotals = totals,
                     .rungAt = g.at(taken),
                     .dayTag = u"231114"_s,
                     .reference = [](std::int64_t serial) { return u"FT-231114-%1"_s.arg(serial); }}));
        };
        // SQLite keeps its write-ahead log beside the database under the same name with -wal
        // added. As nothing is checkpointed, the growth of this file is what the commits wrote.
        const QString log = g.dir.filePath(QString::fromLatin1(TavriloDatabase::fileName) + u"-wal"_s);
        // The first sales make the day's serial and the count of their state.
        take(5);
        // Taken after the first five sales, so the log's own header and the pages written once
        // only, when the tables are still empty, do not count towards the average.
        const qint64 before = QFileInfo(log).size();
        constexpr int sales = 40;
        take(sales);
        // Asked of the database and not assumed, since the size of a frame depends on it.
        const std::int64_t pageSize =
            std::get<std::int64_t>(awaitTask(g.db.query(u"PRAGMA page_size"_s)).at(0).at(u"page_size"_s));
        // Each frame in the log is one page behind a 24-byte header. With pages of 4096 bytes a
        // frame takes 4120, so 40 sales that add 2,307,200 bytes make 560 frames, or 14 a sale.
        const double pagesPerSale = double(QFileInfo(log).size() - before) / double(pageSize + 24) / sales;
        qInfo("%.2f pages of %lld bytes a sale", pagesPerSale, static_cast<long long>(pageSize));
        // The limit is an average over 40 sales, which evens out the occasional extra pages of an
        // index split. A new index or a wider one on the sales table raises this figure.
        QVERIFY2(pagesPerSale <= 14.0, qPrintable(QString::number(pagesPerSale)));
    }

    void keptCountsFollowEveryWrite() {
        OfflineStoreGround g;
        // Compares the kept tally with a fresh count of the table, state by state. The tally may
        // hold a state at zero, for which grouping gives no line, so zeros are left out before
        // comparing.
        const auto countsAgree = [&] {
            const auto lines = [&](const QString &sql) {
                QStringList out;
                for (const SqlRow &row : awaitTask(g.db.query(sql)))
                    out << std::get<QString>(row.at(u"status")) + u' ' +
                               QString::number(std::get<std::int64_t>(row.at(u"n")));
                return out;
            };
            return lines(u"SELECT status, n FROM outbox_tally WHERE n <> 0 ORDER BY status"_s) ==
                   lines(
                       u"SELECT status, COUNT(*) AS n FROM outbox_orders GROUP BY status ORDER BY status"_s);
        };
        const auto a = sale(g, u"a"_s, 1);
        const auto b = sale(g, u"b"_s, 2);
        const auto c = sale(g, u"c"_s, 3);
        sale(g, u"a"_s, 4); // the same sale again: ignored
        QVERIFY(countsAgree());
        awaitTask(g.store.markSyncing(a));
        awaitTask(g.store.markSynced(a, u"A-1"_s, 1));
        // A write that leaves the state as it was must take one off and add one to the same count,
        // or not touch it; otherwise synced would drift from the table.
        awaitTask(g.store.markSynced(a, u"A-1"_s, 1)); // to the state it is in
        awaitTask(g.store.markDiscrepancy(b, u"A-2"_s, 2, Json::object()));
        awaitTask(g.store.markRejected(c, u"No."_s));
        awaitTask(g.store.retry(c));
        awaitTask(g.store.markSyncing(c));
        // Sale c has gone from rejected to pending to syncing and is now put back to pending. With
        // a synced and b differing, that leaves one unsent out of three.
        awaitTask(g.store.recoverInterrupted());
        QVERIFY(countsAgree());
        QCOMPARE(awaitTask(g.store.outboxCounts()),
                 (OutboxCounts{.unsent = 1, .rejected = 0, .discrepancy = 1, .all = 3}));

        // A duplicate key refused, a transaction undone.
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(g.db.insert(OutboxOrdersCompanion::insert(
                                               u"b"_s, 3, g.at(5), u"{}"_s, u"{}"_s, u"L"_s, g.at(5)))));
        // The insert and the update would leave four rejected sales if they stayed. The exception
        // undoes them, and the tally must return with the rows, which requires both to change in
        // the same transaction.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(g.db.transaction([&](SqlSession &s) {
                                     s.insert(OutboxOrdersCompanion::insert(u"d"_s, 3, g.at(6), u"{}"_s,
                                                                            u"{}"_s, u"L"_s, g.at(6)));
                                     s.execute(u"UPDATE outbox_orders SET status = 'rejected'"_s);
                                     throw std::runtime_error("undone");
                                 })));
        QCOMPARE(awaitTask(g.store.outboxCounts()),
                 (OutboxCounts{.unsent = 1, .rejected = 0, .discrepancy = 1, .all = 3}));
        // A state this till does not know, and a sale removed.
        awaitTask(g.db.execute(u"UPDATE outbox_orders SET status = 'queued' WHERE id = ?"_s, {b}));
        // These two statements go past the store's methods, so the tally has to follow the table
        // itself and not the calls that usually change it.
        awaitTask(g.db.execute(u"DELETE FROM outbox_orders WHERE id = ?"_s, {a}));
        QVERIFY(countsAgree());
        // Sale b, in its unknown state, counts as unsent next to the pending c. Removing a takes
        // it out of the total as well.
        QCOMPARE(awaitTask(g.store.outboxCounts()),
                 (OutboxCounts{.unsent = 2, .rejected = 0, .discrepancy = 0, .all = 2}));
    }

    void attemptsCountFailuresAndRetryKeepsThem() {
        OfflineStoreGround g;
        const auto id = sale(g, u"a"_s, 1);
        // Three rounds of sending and failing give three attempts: only the failure adds one, not
        // the start of a send. Each failure returns the sale to pending and replaces the earlier
        // message.
        for (const auto &message : {u"timeout"_s, u"502"_s, u"offline"_s}) {
            awaitTask(g.store.markSyncing(id));
            awaitTask(g.store.markFailed(id, message));
        }
        auto row = awaitTask(g.store.allHeld()).front();
        QCOMPARE(row.attempts, 3);
        QCOMPARE(row.status, u"pending"_s);
        QCOMPARE(row.lastError, std::optional(u"offline"_s));

        awaitTask(g.store.markRejected(id, u"bad order"_s));
        // A retry clears the refusal and makes the sale pending again, but keeps the attempts at
        // 3. The refusal itself did not add to them either.
        awaitTask(g.store.retry(id));
        row = awaitTask(g.store.allHeld()).front();
        QCOMPARE(row.status, u"pending"_s);
        QCOMPARE(row.lastError, std::nullopt);
        QCOMPARE(row.attempts, 3);

        // An id with no row is an error and is not passed over silently, so an outcome cannot be
        // lost without the caller hearing of it.
        QVERIFY_THROWS_EXCEPTION(RowCountError, awaitTask(g.store.markFailed(id + 100, u"x"_s)));
    }

    void outcomesWriteTheirColumns() {
        OfflineStoreGround g;
        g.clock.set(g.at(60));
        const auto synced = sale(g, u"a"_s, 1);
        const auto differs = sale(g, u"b"_s, 2);
        // Both sales get an error first, so the test can see which outcome clears it: markSynced
        // does, while markDiscrepancy leaves the old message in place.
        awaitTask(g.store.markFailed(synced, u"timeout"_s));
        awaitTask(g.store.markFailed(differs, u"timeout"_s));
        // The service's order number may be missing while its order id is known; the row then
        // keeps an empty number.
        awaitTask(g.store.markSynced(synced, std::nullopt, 901));
        awaitTask(g.store.markDiscrepancy(differs, u"A-2"_s, 902, Json{{"total", 11}}));

        const auto rows = awaitTask(g.store.allHeld());
        // The list is newest first, so the sale rung at minute 2 is at index 0 and the one of
        // minute 1 at index 1.
        const OutboxOrder &d = rows.at(0), &s = rows.at(1);
        QCOMPARE(s.status, u"synced"_s);
        QCOMPARE(s.lastError, std::nullopt);
        QCOMPARE(s.serverOrderId, std::optional<std::int64_t>(901));
        QCOMPARE(s.orderNo, std::nullopt);
        QCOMPARE(s.syncedAt, std::optional(StoredDateTime(g.at(60))));
        QCOMPARE(d.status, u"discrepancy"_s);
        QCOMPARE(d.lastError, std::optional(u"timeout"_s));
        QCOMPARE(d.orderNo, std::optional(u"A-2"_s));
        QCOMPARE(d.serverTotals, std::optional(uR"({"total":11})"_s));
        QCOMPARE(d.syncedAt, std::optional(StoredDateTime(g.at(60))));
    }

    void interruptedSendsGoBackToPending() {
        OfflineStoreGround g;
        const auto a = sale(g, u"a"_s, 1), b = sale(g, u"b"_s, 2), c = sale(g, u"c"_s, 3);
        awaitTask(g.store.markFailed(a, u"timeout"_s));
        awaitTask(g.store.markSyncing(a));
        awaitTask(g.store.markSyncing(b));
        awaitTask(g.store.markRejected(c, u"no"_s));
        // Only sales left in the middle of a send go back to pending. The interruption is not
        // counted as an attempt and does not touch the last error, and the refused sale stays
        // refused.
        awaitTask(g.store.recoverInterrupted());
        const auto rows = awaitTask(g.store.allHeld());
        // Index 2 is sale a, the oldest: its single attempt and its timeout date from the failure
        // before the interrupted send.
        QCOMPARE(rows.at(2).status, u"pending"_s);
        QCOMPARE(rows.at(2).attempts, 1);
        QCOMPARE(rows.at(2).lastError, std::optional(u"timeout"_s));
        QCOMPARE(rows.at(1).status, u"pending"_s);
        QCOMPARE(rows.at(0).status, u"rejected"_s);
    }

    void pendingCountAddsUnsentSalesAndTheScopesQueues() {
        OfflineStoreGround g;
        const auto t = g.at(0);
        const auto pending = sale(g, u"p"_s, 1), syncing = sale(g, u"s"_s, 2);
        const auto rejected = sale(g, u"r"_s, 3), discrepancy = sale(g, u"d"_s, 4),
                   synced = sale(g, u"y"_s, 5);
        Q_UNUSED(pending);
        awaitTask(g.store.markSyncing(syncing));
        awaitTask(g.store.markRejected(rejected, u"no"_s));
        awaitTask(g.store.markDiscrepancy(discrepancy, std::nullopt, 1, Json::object()));
        awaitTask(g.store.markSynced(synced, std::nullopt, 2));
        // The pending sale and the one being sent make two. A refused, differing or synced sale
        // has had its answer and no longer counts.
        QCOMPARE(awaitTask(g.store.pendingCount()), 2);

        // Queues of another company do not count; a refused spend still does.
        auto foreign = OutboxSpendsCompanion::insert(u"f"_s, 3, t, u"{}"_s, 1.0, t);
        // Set by hand and inserted directly, so the spend already belongs to company 5 when the
        // scope changes. Without this it would have no company, and scoping to 7 would stamp it
        // and bring it into the count.
        foreign.companyId = 5;
        awaitTask(g.db.insert(foreign));
        awaitTask(g.store.scopeTo(7));
        awaitTask(g.store.holdSpend(4.0, 3, std::nullopt, u"sp"_s, std::nullopt, Json::object(), t));
        awaitTask(g.store.markSpendPushFailed(u"sp"_s, u"refused"_s));
        awaitTask(g.store.holdCashMovement(2.0, 3, u"cm"_s, u"out"_s, std::nullopt, 1, u"Change"_s,
                                           std::nullopt, t, u"d1"_s));
        awaitTask(g.store.queueDispatchEvent(u"assign"_s, 3, std::nullopt, t, 40, std::nullopt, std::nullopt,
                                             9, u"Ana"_s));
        awaitTask(g.store.queueRound(3, std::nullopt, 41, Json::object(), std::nullopt));
        awaitTask(g.store.queueRiderStep(u"picked_up"_s, std::nullopt, std::nullopt, t));
        QCOMPARE(awaitTask(g.store.pendingCount()), 5);
    }
};

QTEST_GUILESS_MAIN(TestOfflineStoreOutbox)
#include "tst_offline_store_outbox.moc"
