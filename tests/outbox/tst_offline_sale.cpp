/*
 * Takes sales into a local store and checks the references, rows and payloads that come out. A
 * serial belongs to a local day, is shared by sales and parked orders whatever their prefix, and
 * stays used once given. Tests of numbering and storage therefore open a store of their own and
 * take serials in a chosen order, since each new sale moves the day's count on. The pure helpers
 * localRef, dayTag, payloadOf and newUuid are called without a store.
 */
#include "support/metatypes.h"
// Taking a paid sale into the outbox: the stored payload and totals, the local reference with its
// prefix and daily serial, a repeated client UUID, and the client UUIDs themselves.

#include "features/outbox/offline_sale.h"
#include "support/in_memory_secret_backend.h"
#include "support/json_of.h"
#include "support/manual_clock.h"
#include "support/offline_store_ground.h"

#include <QRegularExpression>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {
// 5 March 2024, 14:00 at UTC+05:00.
constexpr int plusFive = 5 * 3600;
// The number is 12:00 UTC, and three hours less is 09:00 UTC, which is 14:00 at plusFive. The
// day-change tests count their offsets from this moment, so moving it moves their midnights.
const UtcTime march5 = UtcTime::fromMilliseconds(1'709'640'000'000) - std::chrono::hours(3);
LocalTime localAt(std::chrono::minutes offset) { return {march5 + offset, plusFive}; }

// The third decimal of the tax is there for theStoredRow, which expects 131.03. A sale is
// recognised by its uuid, so tests that want separate sales must pass different ones.
SaleToTake cashSale(const QString &uuid, LocalTime at = localAt({})) {
    return {.branchId = 3,
            .clientUuid = uuid,
            .payments = {{u"cash"_s, 950}},
            .quoted = {.itemsTotal = 1000, .discountAmount = 50, .taxAmount = 131.034, .total = 950},
            .rungAt = at,
            .terminalName = u"Till 1"_s};
}

LocalHoldsCompanion parked(const QString &uuid, const QString &localRef, bool closed) {
    auto hold =
        LocalHoldsCompanion::insert(uuid, 3, u"dine_in"_s, march5, u"{}"_s, u"{}"_s, localRef, march5);
    // The closing time matters to the row that shows a closed parked order still holding on to its
    // serial.
    if (closed) hold.closedAt = StoredDateTime(march5);
    return hold;
}

QString textOf(const Json &value) { return QString::fromStdString(value.dump()); }

Json storedPayload(OfflineStoreGround &g, const QString &uuid) {
    // Reads the payload back from the outbox row, so the checks see what was stored and not what
    // was passed in.
    const auto row =
        awaitTask(g.db.single<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, uuid)}));
    return jsonOf(row.payload.toStdString());
}
} // namespace

class TestOfflineSale : public QObject {
    Q_OBJECT

private slots:
    void localReferenceFromTheTerminalName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("serial");
        QTest::addColumn<QString>("expected");
        // The prefix is made of the plain letters and digits of the name in upper case, cut to
        // four and filled with X up to two: Bar 2 gives BAR2, A gives AX and an empty name XX. The
        // serial is padded to four digits but not cut, so 12345 keeps all five.
        QTest::newRow("Till 1") << u"Till 1"_s << qint64(7) << u"TILL-240305-0007"_s;
        QTest::newRow("Bar 2") << u"Bar 2"_s << qint64(12) << u"BAR2-240305-0012"_s;
        QTest::newRow("one letter padded") << u"A"_s << qint64(1) << u"AX-240305-0001"_s;
        QTest::newRow("hyphen dropped") << u"T-1"_s << qint64(1) << u"T1-240305-0001"_s;
        QTest::newRow("cut to four") << u"Kitchen bar"_s << qint64(1) << u"KITC-240305-0001"_s;
        QTest::newRow("accent dropped") << u"Café"_s << qint64(1) << u"CAF-240305-0001"_s;
        QTest::newRow("empty name") << QString() << qint64(1) << u"XX-240305-0001"_s;
        QTest::newRow("serial past four digits") << u"Till"_s << qint64(12345) << u"TILL-240305-12345"_s;
    }
    void localReferenceFromTheTerminalName() {
        QFETCH(QString, name);
        QFETCH(qint64, serial);
        QFETCH(QString, expected);
        QCOMPARE(OfflineSale::localRef(name, localAt({}), serial), expected);
    }

    void theDateIsTheLocalOne() {
        // 20:30 UTC on 4 March is already 5 March at UTC+05:00.
        const UtcTime evening = march5 - std::chrono::hours(12) - std::chrono::minutes(30);
        // One instant gets two tags because the offsets differ: it is 01:30 on 5 March at
        // UTC+05:00 and still 4 March at UTC. Serials restart with this tag, so a tag taken from
        // UTC would change numbering in the middle of a local day.
        QCOMPARE(OfflineSale::dayTag({evening, plusFive}), u"240305"_s);
        QCOMPARE(OfflineSale::dayTag({evening, 0}), u"240304"_s);
    }

    void theSerialIsOneAboveTheDaysHighest_data() {
        QTest::addColumn<QStringList>("saleRefs");
        QTest::addColumn<QStringList>("parkedRefs");
        QTest::addColumn<bool>("parkedClosed");
        QTest::addColumn<qint64>("next");
        QTest::newRow("empty outbox") << QStringList() << QStringList() << false << qint64(1);
        QTest::newRow("only earlier days")
            << QStringList{u"TILL-240304-0009"_s} << QStringList() << false << qint64(1);
        QTest::newRow("two sales and a parked order")
            << QStringList{u"TILL-240305-0001"_s, u"TILL-240305-0002"_s} << QStringList{u"TILL-240305-0003"_s}
            << false << qint64(4);
        QTest::newRow("a closed parked order still counts")
            << QStringList{u"TILL-240305-0001"_s} << QStringList{u"TILL-240305-0002"_s} << true << qint64(3);
        // The next serial comes from the highest one and not from the number of rows: a lone 0005
        // leads to 6, where counting would give 2 and later run into 5 again.
        QTest::newRow("a gap never brings a serial back")
            << QStringList{u"TILL-240305-0005"_s} << QStringList() << false << qint64(6);
        // The prefix plays no part: 0008 under BAR2 makes the next serial 9 for Till 1 as well, so
        // a terminal renamed during the day goes on with the same count.
        QTest::newRow("another prefix, the same day")
            << QStringList{u"BAR2-240305-0008"_s} << QStringList() << false << qint64(9);
    }
    void theSerialIsOneAboveTheDaysHighest() {
        QFETCH(QStringList, saleRefs);
        QFETCH(QStringList, parkedRefs);
        QFETCH(bool, parkedClosed);
        QFETCH(qint64, next);
        OfflineStoreGround g;
        // These rows go in without OfflineSale, so no serial has been taken for the day and
        // takeSerial has to find the highest among the stored references, sales and parked orders
        // alike. Each reference doubles as the client UUID, which keeps the rows distinct.
        for (const QString &ref : saleRefs)
            awaitTask(g.store.holdSale(3, ref, ref, Json::object(), Json::object(), march5, {}, {}));
        for (const QString &ref : parkedRefs)
            awaitTask(g.db.insert(parked(ref, ref, parkedClosed)));
        OfflineSale sale(g.store);
        QCOMPARE(awaitTask(sale.takeSerial(localAt({}))), next);
        // Taken, it is not given again, though nothing was stored under it.
        const HeldSale held = awaitTask(sale.take(cashSale(u"new"_s)));
        QCOMPARE(held.localRef, OfflineSale::localRef(u"Till 1"_s, localAt({}), next + 1));
    }

    void aSerialComesNotBackWhenItsParkedOrderHasGone() {
        OfflineStoreGround g;
        OfflineSale sale(g.store);
        // This uses up number 1 for the parked order. Once linkHold and dropHold have let that
        // order go, a search through stored references would find nothing and give 1 again; the
        // 0002 expected below shows that the count is kept apart from the rows.
        const std::int64_t serial = awaitTask(sale.takeSerial(localAt({})));
        const QString parkedRef = OfflineSale::localRef(u"Till 1"_s, localAt({}), serial);
        QCOMPARE(parkedRef, u"TILL-240305-0001"_s);
        awaitTask(g.store.parkTable(3, std::nullopt, u"hold-1"_s, march5, parkedRef, u"dine_in"_s,
                                    Json::object(), Json::object(), std::nullopt, u"4"_s));
        // It went up: the service has it and the till lets its copy go.
        awaitTask(g.store.linkHold(u"hold-1"_s, 640));
        awaitTask(g.store.dropHold(u"hold-1"_s));

        QCOMPARE(awaitTask(sale.take(cashSale(u"after"_s))).localRef, u"TILL-240305-0002"_s);
        // Each day has a count of its own. Asking for the next day gives 1 and must not reset this
        // one, which goes on from 3 to 4 in the last check.
        QCOMPARE(awaitTask(sale.takeSerial(localAt({}))), 3);
        // The next day starts again from one.
        QCOMPARE(awaitTask(sale.takeSerial(localAt(std::chrono::hours(24)))), 1);
        QCOMPARE(awaitTask(sale.take(cashSale(u"later"_s))).localRef, u"TILL-240305-0004"_s);
    }

    // A day numbered before its serials were kept counts its stored sales whatever the zone they
    // were rung in: a reference names the local day, the row its instant.
    void aDayNumberedBeforeItWasKeptCountsSalesOfEveryZone_data() {
        QTest::addColumn<qint64>("rungAtMs");
        QTest::addColumn<qint64>("next");
        // 00:30 on 5 March at UTC+14:00 is 10:30 UTC on 4 March.
        QTest::newRow("early, far east") << qint64(1'709'548'200'000) << qint64(8);
        // 23:30 on 5 March at UTC-12:00 is 11:30 UTC on 6 March.
        QTest::newRow("late, far west") << qint64(1'709'724'600'000) << qint64(8);
    }
    void aDayNumberedBeforeItWasKeptCountsSalesOfEveryZone() {
        QFETCH(qint64, rungAtMs);
        QFETCH(qint64, next);
        OfflineStoreGround g;
        // The reference names 5 March while the instant falls on 4 or 6 March in UTC. Picking rows
        // by a window of the UTC day, or of the till's own day, would pass over this sale and
        // start from 1; going by the day in the reference finds 7 and gives 8.
        const UtcTime rung = UtcTime::fromMilliseconds(rungAtMs);
        awaitTask(g.store.holdSale(3, u"old"_s, u"TILL-240305-0007"_s, Json::object(), Json::object(), rung,
                                   {}, {}));
        QCOMPARE(awaitTask(OfflineSale(g.store).take(cashSale(u"new"_s))).localRef,
                 OfflineSale::localRef(u"Till 1"_s, localAt({}), next));
    }

    // The serials of a day go on where they stopped through a change of day and back (a sale rung
    // before midnight stored after it) and through a restart; the next day starts from one.
    void serialsGoOnThroughADayChangeAndARestart() {
        // The folder, the backend and the secure store outlive both databases, so the second block
        // opens the same data with the same secrets, as a restart would. The clock is not moved:
        // the day comes from the times passed to each call.
        QTemporaryDir dir;
        InMemorySecretBackend backend;
        SecureStore secure{backend};
        ManualClock clock;
        QStringList refs;
        int uuids = 0;
        // Each call makes a new OfflineSale, so a count kept in that object would be lost at once;
        // it has to live in the store. The running uuid keeps a sale from being answered as a
        // repeat of an earlier one.
        const auto takeAt = [&](OfflineStore &store, std::chrono::minutes at) {
            return awaitTask(OfflineSale(store).take(cashSale(u"s-%1"_s.arg(++uuids), localAt(at)))).localRef;
        };
        const auto parkAt = [&](OfflineStore &store, std::chrono::minutes at) {
            const std::int64_t serial = awaitTask(OfflineSale(store).takeSerial(localAt(at)));
            return OfflineSale::localRef(u"Till 1"_s, localAt(at), serial);
        };
        using std::chrono::hours, std::chrono::minutes;
        {
            TavriloDatabase db{secure, dir.path()};
            OfflineStore store{db, clock};
            // Since C++17 the operands of << are evaluated from left to right, so the calls in
            // these chains run as written. The expected serials depend on that order.
            refs << takeAt(store, {}) << parkAt(store, minutes(1)) << takeAt(store, minutes(2));
            // Midnight at UTC+05:00 is ten hours after 14:00.
            refs << takeAt(store, hours(10)) << takeAt(store, hours(10) - minutes(1));
            // Closing is awaited inside the block, so the first database has let go of the folder
            // before the second one opens it.
            awaitTask(db.close());
        }
        {
            TavriloDatabase db{secure, dir.path()};
            OfflineStore store{db, clock};
            // After the restart 5 March goes on at 0005 and 6 March at 0002, with the parked order
            // taking 0003. Thirty-four hours after 14:00 is midnight of 7 March, which starts at
            // 0001.
            refs << takeAt(store, minutes(3)) << takeAt(store, hours(10) + minutes(1))
                 << parkAt(store, hours(11)) << takeAt(store, hours(34));
            awaitTask(db.close());
        }
        QCOMPARE(refs, (QStringList{u"TILL-240305-0001"_s, u"TILL-240305-0002"_s, u"TILL-240305-0003"_s,
                                    u"TILL-240306-0001"_s, u"TILL-240305-0004"_s, u"TILL-240305-0005"_s,
                                    u"TILL-240306-0002"_s, u"TILL-240306-0003"_s, u"TILL-240307-0001"_s}));
    }

    void parkingsAndSalesTakenTogetherNeverShareASerial() {
        OfflineStoreGround g;
        OfflineSale sale(g.store);
        std::vector<QCoro::Task<std::int64_t>> parkings;
        std::vector<QCoro::Task<HeldSale>> takes;
        // A QCoro task starts running when it is created, so all six calls are made before the
        // first one is awaited. Reading the highest serial and writing the next one must not be
        // split between two calls, or both would get the same number.
        for (int i = 0; i < 3; ++i) {
            parkings.push_back(sale.takeSerial(localAt({})));
            takes.push_back(sale.take(cashSale(u"t-%1"_s.arg(i))));
        }
        QSet<std::int64_t> serials;
        for (auto &parking : parkings)
            serials.insert(awaitTask(std::move(parking)));
        for (auto &take : takes) {
            const QString ref = awaitTask(std::move(take)).localRef;
            // The serial is the text after the last hyphen. Comparing with the full set 1 to 6
            // shows that none is shared and also that none is skipped.
            serials.insert(ref.sliced(ref.lastIndexOf(u'-') + 1).toLongLong());
        }
        QCOMPARE(serials, (QSet<std::int64_t>{1, 2, 3, 4, 5, 6}));
    }

    void aRepeatedClientUuidAnswersTheFirstSale() {
        OfflineStoreGround g;
        OfflineSale sale(g.store);
        const HeldSale first = awaitTask(sale.take(cashSale(u"u-1"_s)));
        // The repeat differs in time, method and terminal, and none of it counts: the answer is
        // the first sale's reference, one row is stored and its payment is still cash. The repeat
        // uses up no serial either.
        auto again = cashSale(u"u-1"_s, localAt(std::chrono::minutes(3)));
        again.payments = {{u"card"_s, 950}};
        again.terminalName = u"Bar 2"_s;
        QCOMPARE(awaitTask(sale.take(again)).localRef, first.localRef);
        QCOMPARE(first.localRef, u"TILL-240305-0001"_s);
        QCOMPARE(awaitTask(g.store.allHeld()).size(), std::size_t(1));
        QCOMPARE(textOf(storedPayload(g, u"u-1"_s)["payments"][0]["method"]), u"\"cash\""_s);
        // The next sale of the day is still numbered after the first.
        QCOMPARE(awaitTask(sale.take(cashSale(u"u-2"_s))).localRef, u"TILL-240305-0002"_s);
    }

    void salesTakenTogetherNeverShareASerial() {
        OfflineStoreGround g;
        OfflineSale sale(g.store);
        std::vector<QCoro::Task<HeldSale>> takes;
        for (int i = 0; i < 5; ++i)
            takes.push_back(sale.take(cashSale(u"t-%1"_s.arg(i))));
        QSet<QString> refs;
        for (auto &take : takes)
            refs.insert(awaitTask(std::move(take)).localRef);
        // A shared serial would give two equal references and make the set smaller than five.
        QCOMPARE(refs.size(), 5);
        QVERIFY(refs.contains(u"TILL-240305-0005"_s));
    }

    void theStoredRow() {
        OfflineStoreGround g;
        OfflineSale sale(g.store);
        auto taking = cashSale(u"row"_s);
        taking.settlesHoldUuid = u"parked-1"_s;
        taking.settlesOrderId = 57;
        awaitTask(sale.take(taking));
        const OutboxOrder row = awaitTask(g.store.allHeld()).at(0);
        QCOMPARE(row.branchId, 3);
        QCOMPARE(row.status, u"pending"_s);
        QCOMPARE(row.attempts, 0);
        // The sale was rung at a local time with an offset, but the row keeps the instant in UTC,
        // here 09:00.
        QVERIFY(row.rungAt.isUtc());
        QCOMPARE(row.rungAt.instant(), march5);
        QCOMPARE(row.settlesHoldUuid, u"parked-1"_s);
        QCOMPARE(row.settlesOrderId, 57);
        // Compared as text, so this fixes the key order, the .0 on whole amounts and the rounding
        // of 131.034 to 131.03.
        QCOMPARE(row.quotedTotals,
                 uR"({"items_total":1000.0,"discount_amount":50.0,"tax_amount":131.03,"total":950.0})"_s);
    }

    void payments_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<std::optional<double>>("tendered");
        QTest::addColumn<std::optional<QString>>("reference");
        QTest::addColumn<Json>("expected");
        const auto none = std::optional<double>();
        const auto noRef = std::optional<QString>();
        // Tendered cash is stored when it is above the amount: 1000.004 is kept as 1000, while an
        // exact 950 is left out. The 2000 in the wallet row is left out too, since that payment is
        // not cash.
        QTest::newRow("cash with more tendered")
            << u"cash"_s << std::optional(1000.004) << noRef
            << Json{{"method", "cash"}, {"amount", 950}, {"tendered", 1000}};
        QTest::newRow("cash tendered exactly")
            << u"cash"_s << std::optional(950.0) << noRef << Json{{"method", "cash"}, {"amount", 950}};
        QTest::newRow("cash, nothing tendered")
            << u"cash"_s << none << noRef << Json{{"method", "cash"}, {"amount", 950}};
        // The reference is dropped for a card and kept for a wallet, though both get the account
        // id set for their method. Cash has no account and gets no such key.
        QTest::newRow("card keeps no reference")
            << u"card"_s << none << std::optional(u"R-9"_s)
            << Json{{"method", "card"}, {"amount", 950}, {"payment_account_id", 4}};
        QTest::newRow("wallet with a reference")
            << u"wallet"_s << std::optional(2000.0) << std::optional(u"R-9"_s)
            << Json{{"method", "wallet"}, {"amount", 950}, {"payment_account_id", 6}, {"reference", "R-9"}};
    }
    void payments() {
        QFETCH(QString, method);
        QFETCH(std::optional<double>, tendered);
        QFETCH(std::optional<QString>, reference);
        QFETCH(Json, expected);
        OfflineStoreGround g;
        auto taking = cashSale(u"p"_s);
        taking.payments = {{method, 950.001}};
        taking.cashTendered = tendered;
        taking.paymentReference = reference;
        taking.paymentAccounts = {{u"card"_s, 4}, {u"wallet"_s, 6}};
        awaitTask(OfflineSale(g.store).take(taking));
        const Json stored = storedPayload(g, u"p"_s)["payments"];
        // The whole numbers in expected match stored decimals because nlohmann compares integers
        // and floating values by number, so 950 equals 950.0. A comparison as text would fail
        // here.
        QVERIFY2(stored == Json::array({expected}), qPrintable(textOf(stored)));
    }

    void twoPaymentsKeepTheirOrder() {
        auto taking = cashSale(u"p"_s);
        // Card stands before cash, so a payload that moved cash to the front would be noticed.
        taking.payments = {{u"card"_s, 500}, {u"cash"_s, 450}};
        const Json payments = OfflineSale::payloadOf(taking)["payments"];
        QCOMPARE(textOf(payments[0]["method"]), u"\"card\""_s);
        QCOMPARE(textOf(payments[1]["method"]), u"\"cash\""_s);
    }

    void drawerAndDeliveryCharge_data() {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<std::optional<double>>("typedCharge");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Json>("charge");
        // A null charge marks the row in which no delivery_charge may be stored. The sale still
        // carries a charge of 75 there, so its absence comes from the order type and not from an
        // empty amount.
        QTest::newRow("takeaway adds no charge")
            << u"takeaway"_s << std::optional<double>()
            << u"branch_id type items shift_client_uuid payments"_s << Json();
        QTest::newRow("delivery stores a charge of 0")
            << u"delivery"_s << std::optional<double>()
            << u"branch_id type items shift_client_uuid delivery_charge payments"_s << Json(0.0);
        // The typed 99 places delivery_charge among the cart's keys, before items. The sale's
        // 150.006 then replaces the value as 150.01, and because the JSON is ordered the key keeps
        // its earlier place instead of moving behind shift_client_uuid.
        QTest::newRow("delivery replaces the cart's charge in place")
            << u"delivery"_s << std::optional(99.0)
            << u"branch_id type delivery_charge items shift_client_uuid payments"_s << Json(150.01);
    }
    void drawerAndDeliveryCharge() {
        QFETCH(QString, orderType);
        QFETCH(std::optional<double>, typedCharge);
        QFETCH(QString, keys);
        QFETCH(Json, charge);
        auto taking = cashSale(u"d"_s);
        taking.cart.orderType = orderType;
        taking.cart.typedDeliveryCharge = typedCharge;
        taking.shiftClientUuid = u"drawer-1"_s;
        taking.deliveryCharge = charge.is_null() ? 75.0 : (typedCharge ? 150.006 : 0.0);
        const Json payload = OfflineSale::payloadOf(taking);
        QStringList seen;
        for (const auto &item : payload.items())
            seen.append(QString::fromStdString(item.key()));
        QCOMPARE(seen.join(u' '), keys);
        QCOMPARE(textOf(payload["shift_client_uuid"]), u"\"drawer-1\""_s);
        // The payload is const, and operator[] on a const nlohmann object must not be given an
        // absent key, so the takeaway row skips this check. The list of keys has already shown
        // that nothing was stored.
        if (!charge.is_null()) QCOMPARE(textOf(payload["delivery_charge"]), textOf(charge));
    }

    void clientUuidsAreVersionFourWithVariantA() {
        // A version 4 UUID may begin its fourth group with 8, 9, a or b; this pattern accepts a
        // alone, along with lower-case digits.
        static const QRegularExpression form(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString uuid = OfflineSale::newUuid();
            QVERIFY2(form.match(uuid).hasMatch(), qPrintable(uuid));
            seen.insert(uuid);
        }
        QCOMPARE(seen.size(), 500);
    }
};

// This main creates a QCoreApplication and no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestOfflineSale)
#include "tst_offline_sale.moc"
