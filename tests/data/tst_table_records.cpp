// Row records, companions and the statements built from the table descriptions, on a plain
// in-memory database made with the schema's own CREATE TABLE texts.

#include "data/db/outbox_tables.h"
#include "data/db/schema.h"
#include "data/db/sql_session.h"

#include <QFile>
#include <QTest>

#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
// In microseconds, the unit UtcTime::fromMicroseconds takes; tests add a fraction to it where the
// digits after the second matter.
constexpr std::int64_t at14_07_09 = 1709647629000000; // 2024-03-05T14:07:09.000Z
// In seconds, as LocalTime takes its offset: 18000. It has to agree with the zone that
// initTestCase sets.
constexpr int plus5 = 5 * 3600;

UtcTime us(std::int64_t micros) { return UtcTime::fromMicroseconds(micros); }

// Gives an empty string when the action throws nothing, so comparing with QString() is how a test
// states that a call succeeds. Anything not derived from std::exception passes through.
QString errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// Inserts the companion and reads its row back in the JSON form of the row record.
template <class Table>
nlohmann::ordered_json insertAndRead(SqlSession &s, const typename Table::Companion &companion) {
    // The read expects the table to hold this one row, so it works only on a table that was empty
    // before. The ordered JSON keeps the fields in their order, which lets the callers compare the
    // dumped text.
    s.insert(companion);
    return toJson(s.single<Table>());
}

// Gives every column a value, and where the table has a default the value mostly differs from it:
// 58mm against 80mm, port 9101 against 9100, two copies against one. A column that fell back to
// its default is therefore noticed. Setting std::nullopt makes a column present and NULL, which is
// not the same as leaving it absent.
LocalPrintersCompanion fullPrinter(const QString &id, const QString &role, bool isDefault) {
    auto c = LocalPrintersCompanion::insert(id, u"Printer "_s + id, role, u"network"_s);
    c.paper = u"58mm"_s;
    c.host = u"10.0.0.5"_s;
    c.port = 9101;
    c.mac = std::nullopt;
    c.queue = std::nullopt;
    c.copies = 2;
    c.cutPaper = false;
    c.openDrawer = true;
    c.isDefault = isDefault;
    c.serverPrinterId = std::nullopt;
    return c;
}
} // namespace

using RecordProbe = std::function<nlohmann::ordered_json(SqlSession &)>;
// Lets a std::function travel through addColumn and QFETCH, so that each data row can bring the
// insert it wants to test.
Q_DECLARE_METATYPE(RecordProbe)

class TestTableRecords : public QObject {
    Q_OBJECT
private:
    // Declared before the session, which is built on it, so that it is also destroyed after it.
    std::unique_ptr<SqlConnection> m_connection;
    std::unique_ptr<SqlSession> m_session;
    // Valid only between init() and cleanup(), as the session is made anew for each test.
    SqlSession &s() { return *m_session; }

private slots:
    // Runs before any test reads a local time, so that the texts with +05:00 hold on a machine in
    // whatever zone.
    void initTestCase() {
        // Local times are read in a zone five hours ahead of UTC without summer time.
        const QByteArray zone = QFile::exists(u"/usr/share/zoneinfo/Asia/Karachi"_s)
                                    ? QByteArray("Asia/Karachi")
                                    : QByteArray("<+05>-5");
        // The fallback is a POSIX zone text for systems without the zone file. Its sign counts the
        // other way round: -5 means five hours ahead of UTC. The variable takes effect for the C
        // library with the tzset() call.
        qputenv("TZ", zone);
        tzset();
    }

    // A new in-memory database for each test and each data row, so tables start empty and
    // generated ids start at 1, as many expectations assume.
    void init() {
        m_connection = SqlConnection::open(u":memory:"_s);
        for (const auto *table : allSchemaEntities())
            m_connection->execute(table->createStatement());
        m_session = std::make_unique<SqlSession>(*m_connection);
    }

    // The session goes first, since it refers to the connection.
    void cleanup() {
        m_session.reset();
        m_connection.reset();
    }

    // Each row inserts only what the companion's insert() demands and lists the whole record that
    // comes back, so a changed default or a renamed field shows up here. Times go in as
    // microseconds and come out as milliseconds: us(1000) reads as 1.
    void insertWithRequiredValuesOnlyTakesDefaultsAndNulls_data() {
        QTest::addColumn<RecordProbe>("probe");
        QTest::addColumn<QString>("expected");
        QTest::newRow("local_printers")
            << RecordProbe([](SqlSession &s) {
                   // The defaults show against fullPrinter: paper 80mm, port 9100, one copy, and a
                   // printer that is the default one unless told otherwise.
                   return insertAndRead<LocalPrintersTable>(
                       s, LocalPrintersCompanion::insert(u"p1"_s, u"Front"_s, u"receipt"_s, u"usb"_s));
               })
            << R"({"id":"p1","name":"Front","role":"receipt","transport":"usb","paper":"80mm","host":null,"port":9100,)"
               R"("mac":null,"queue":null,"copies":1,"cutPaper":true,"openDrawer":false,"isDefault":true,)"
               R"("serverPrinterId":null})";
        QTest::newRow("local_shifts")
            << RecordProbe([](SqlSession &s) {
                   return insertAndRead<LocalShiftsTable>(
                       s, LocalShiftsCompanion::insert(u"u-1"_s, 3, 9, us(1000)));
               })
            << R"({"clientUuid":"u-1","serverId":null,"companyId":null,"branchId":3,"terminalId":9,"terminalName":"",)"
               R"("openedBy":null,"openedAt":1,"openingFloat":0.0,"closedAt":null,"countedCash":null,)"
               R"("status":"open","openSynced":false,"closeSynced":false,"totals":null})";
        QTest::newRow("outbox_orders")
            << RecordProbe([](SqlSession &s) {
                   // The two times differ, 5000 and 6000 microseconds, so that rungAt and
                   // createdAt cannot be swapped unnoticed: they read as 5 and 6.
                   return insertAndRead<OutboxOrdersTable>(
                       s, OutboxOrdersCompanion::insert(u"c-1"_s, 2, us(5000), u"{}"_s, u"[]"_s, u"T1-1"_s,
                                                        us(6000)));
               })
            << R"({"id":1,"clientUuid":"c-1","branchId":2,"rungAt":5,"payload":"{}","quotedTotals":"[]",)"
               R"("localRef":"T1-1","status":"pending","attempts":0,"lastError":null,"settlesOrderId":null,)"
               R"("settlesHoldUuid":null,"serverOrderId":null,"orderNo":null,"serverTotals":null,"syncedAt":null,)"
               R"("createdAt":6,"shiftClientUuid":null,"orderType":"","payments":null})";
        QTest::newRow("server_holds: the key is the row id")
            << RecordProbe([](SqlSession &s) {
                   // No order id is given, so SQLite hands out the next row id, 1 in an empty
                   // table.
                   return insertAndRead<ServerHoldsTable>(s, ServerHoldsCompanion::insert(4, u"{}"_s, us(0)));
               })
            << R"({"orderId":1,"companyId":null,"branchId":4,"tableNumber":null,"orderType":"","payload":"{}",)"
               R"("seenAt":0})";
        QTest::newRow("server_reads") << RecordProbe([](SqlSession &s) {
            // companyId is part of this table's key and defaults to 0, not to NULL.
            return insertAndRead<ServerReadsTable>(
                s, ServerReadsCompanion::insert(u"rider:me"_s, u"{}"_s, us(0)));
        }) << R"({"key":"rider:me","companyId":0,"payload":"{}","fetchedAt":0})";
        QTest::newRow("bundle_snapshots") << RecordProbe([](SqlSession &s) {
            // The payload is a blob, which JSON cannot hold as it is, so the two bytes of {}
            // appear as Base64 text.
            return insertAndRead<BundleSnapshotsTable>(
                s, BundleSnapshotsCompanion::insert(u""_s, us(0), us(0), SqlBlob{"{}"}));
        }) << R"({"branchId":1,"version":"","generatedAt":0,"maxAgeHours":24,"fetchedAt":0,"payload":"e30="})";
    }
    void insertWithRequiredValuesOnlyTakesDefaultsAndNulls() {
        QFETCH(RecordProbe, probe);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(probe(s()).dump()), expected);
    }

    void updateWritesOnlyThePresentColumns() {
        s().insert(fullPrinter(u"a"_s, u"kitchen"_s, true));
        const LocalPrinterRow before = s().single<LocalPrintersTable>();
        LocalPrintersCompanion rename;
        rename.name = u"Back"_s;
        // update returns the number of rows it changed. Only name is present in the companion, so
        // the other thirteen columns must stay as fullPrinter left them.
        QCOMPARE(s().update(equals(&LocalPrinterRow::id, u"a"_s), rename), 1);
        LocalPrinterRow expected = before;
        expected.name = u"Back"_s;
        QCOMPARE(toText(s().single<LocalPrintersTable>()), toText(expected));
        // The condition matches the one row, but a companion with nothing present has nothing to
        // write, and the count is 0.
        QCOMPARE(s().update(Condition::always(), LocalPrintersCompanion{}), 0);
    }

    // Three required columns, of which only payload is given. The message lists the other two and
    // leaves out companyId and rowid, which may be absent. An update takes absent columns as ones
    // to leave alone, so the same companion is accepted there.
    void missingRequiredValuesAreRefusedOnInsertOnly() {
        ServerReadsCompanion c;
        c.payload = u"{}"_s;
        const QString expected =
            u"Sorry, ServerReadsCompanion(key: Value.absent(), companyId: Value.absent(), "
            u"payload: Value({}), fetchedAt: Value.absent(), rowid: Value.absent()) cannot be "
            u"used for that because: \n"
            u"\u2022 key: This value was required, but isn't present\n"
            u"\u2022 fetchedAt: This value was required, but isn't present"_s;
        QCOMPARE(errorOf([&] { s().insert(c); }), expected);
        QCOMPARE(errorOf([&] { s().insertOrIgnore(c); }), expected);
        QCOMPARE(errorOf([&] { s().insertOrUpdate(c); }), expected);
        // The refusal has to come before anything is written, in all three ways of inserting.
        QCOMPARE(s().count<ServerReadsTable>(), 0);
        // The table is empty, so the update touches no row; what counts is that it does not throw.
        QCOMPARE(errorOf([&] { s().update(Condition::always(), c); }), QString());
    }

    void presentNullInANotNullColumnIsRefused_data() {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("insert") << true;
        QTest::newRow("update") << false;
    }
    void presentNullInANotNullColumnIsRefused() {
        QFETCH(bool, inserting);
        // Gives the update a row to hit. In the insert case it is the row that must remain alone.
        s().insert(OutboxOrdersCompanion::insert(u"c-1"_s, 2, us(0), u"{}"_s, u"{}"_s, u"R"_s, us(0)));
        auto c = OutboxOrdersCompanion::insert(u"c-2"_s, 2, us(0), u"{}"_s, u"{}"_s, u"R"_s, us(0));
        // The column has a default, but that serves an absent value only; a NULL set on purpose is
        // refused.
        c.status = std::nullopt;
        c.lastError = std::nullopt; // nullable: a present NULL is fine
        const QString error = errorOf([&] {
            if (inserting)
                s().insert(c);
            else
                s().update(Condition::always(), c);
        });
        // Only the end is compared, as the message starts with the text of the whole companion. It
        // names status and not lastError, although both are NULL.
        QVERIFY2(error.endsWith(
                     u" cannot be used for that because: \n\u2022 status: This column is not nullable and "
                     u"doesn't have a default value. Null fields thus can't be inserted."_s),
                 qPrintable(error));
        // Covers both cases: an insert that got through would leave two rows, and an update that
        // got through would have turned c-1 into c-2.
        QCOMPARE(s().single<OutboxOrdersTable>().clientUuid, u"c-1"_s);
    }

    void dateTimesReadBackAsWritten_data() {
        QTest::addColumn<bool>("local");
        QTest::newRow("utc") << false;
        QTest::newRow("local") << true;
    }
    void dateTimesReadBackAsWritten() {
        QFETCH(bool, local);
        // 120456 microseconds reach past whole milliseconds, so a form that kept only three digits
        // would lose the last 456.
        const UtcTime instant = us(at14_07_09 + 120456);
        const StoredDateTime written =
            local ? StoredDateTime(LocalTime::fromUtc(instant)) : StoredDateTime(instant);
        s().insert(RiderPingsCompanion::insert(written, 1.5, 2.5));
        const RiderPing read = s().single<RiderPingsTable>();
        QVERIFY(read.recordedAt == written);
        QCOMPARE(read.recordedAt.isUtc(), !local);
        QCOMPARE(read.recordedAt.instant(), instant);
        // Reads the column past the record layer, to pin the text itself. UTC ends in Z; local
        // time is written by its own clock, 19:07:09, followed by a space and the offset.
        const auto stored = std::get<QString>(m_connection->scalar(u"SELECT recorded_at FROM rider_pings"_s));
        QCOMPARE(stored, local ? u"2024-03-05T19:07:09.120456 +05:00"_s : u"2024-03-05T14:07:09.120456Z"_s);
    }

    void storedDateTimeTextsRead_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("utc");
        QTest::newRow("with Z") << u"2024-03-05T14:07:09.000Z"_s << true;
        // A text with neither Z nor offset counts as UTC, not as the local time of the machine.
        QTest::newRow("without Z") << u"2024-03-05T14:07:09.000"_s << true;
        QTest::newRow("with an offset") << u"2024-03-05T19:07:09.000 +05:00"_s << false;
    }
    void storedDateTimeTextsRead() {
        QFETCH(QString, stored);
        QFETCH(bool, utc);
        // Written as raw SQL, since the companion would write only its own form of the text.
        m_connection->execute(u"INSERT INTO rider_pings (recorded_at, lat, lng) VALUES (?, 0, 0)"_s,
                              {stored});
        const RiderPing read = s().single<RiderPingsTable>();
        QCOMPARE(read.recordedAt.isUtc(), utc);
        // All three texts name one instant: 19:07:09 less five hours is 14:07:09.
        QCOMPARE(read.recordedAt.instant(), us(at14_07_09));
        // Asked only of the local value, as a UTC one has no offset of its own to compare.
        if (!utc) QCOMPARE(read.recordedAt.local()->offsetSeconds(), plus5);
    }

    void localTimeWithOffsetSecondsIsNotWritten() {
        // The offset is 18015 seconds. The stored text gives hours and minutes, so the last 15
        // seconds could not be read back, and the write is refused rather than rounded.
        const StoredDateTime odd = LocalTime(us(at14_07_09), plus5 + 15);
        QCOMPARE(errorOf([&] { s().insert(RiderPingsCompanion::insert(odd, 0, 0)); }),
                 u"Cannot be mapped to SQL: Invalid UTC offset +05:00:15"_s);
        QCOMPARE(s().count<RiderPingsTable>(), 0);
    }

    void booleansAreStoredAsZeroAndOne() {
        s().insert(fullPrinter(u"a"_s, u"receipt"_s, false));
        const auto rows =
            m_connection->query(u"SELECT cut_paper, open_drawer, is_default FROM local_printers"_s);
        // Raw integers are read here, and then the same row as a record, so both directions of the
        // mapping are checked.
        QCOMPARE(std::get<std::int64_t>(rows.front().at(u"cut_paper")), 0);
        QCOMPARE(std::get<std::int64_t>(rows.front().at(u"open_drawer")), 1);
        const LocalPrinterRow read = s().single<LocalPrintersTable>();
        QCOMPARE(read.cutPaper, false);
        QCOMPARE(read.openDrawer, true);
        try {
            // Goes past the companion, which could only give true or false, so it is the table's
            // own constraint that refuses the 2.
            m_connection->execute(u"UPDATE local_printers SET is_default = 2"_s);
            QFAIL("a boolean column took 2");
        } catch (const SqlError &e) {
            QCOMPARE(e.code(), 19); // SQLITE_CONSTRAINT
        }
    }

    void jsonFormGivesDateTimesInWholeMilliseconds_data() {
        QTest::addColumn<std::int64_t>("micros");
        QTest::addColumn<std::int64_t>("millis");
        QTest::newRow("1970-01-01T00:00:01.999Z") << std::int64_t(1999000) << std::int64_t(1999);
        QTest::newRow("1 ms before 1970") << std::int64_t(-1000) << std::int64_t(-1);
        // Rounds down, not towards zero: -1 microsecond is -1 ms, where plain integer division
        // would give 0.
        QTest::newRow("1 us before 1970") << std::int64_t(-1) << std::int64_t(-1);
    }
    void jsonFormGivesDateTimesInWholeMilliseconds() {
        QFETCH(std::int64_t, micros);
        QFETCH(std::int64_t, millis);
        // Never stored, so the JSON also shows what an untouched record holds: lng is 0.0 and the
        // optional fields are null.
        RiderPing ping;
        ping.id = 7;
        ping.recordedAt = us(micros);
        ping.lat = 1.25;
        ping.battery = 80;
        QCOMPARE(
            QString::fromStdString(toJson(ping).dump()),
            QStringLiteral(R"({"id":7,"recordedAt":%1,"lat":1.25,"lng":0.0,"accuracy":null,"speed":null,)"
                           R"("heading":null,"battery":80,"riderId":null})")
                .arg(millis));
    }

    void recordsReadFromOneRowAreEqual() {
        auto c = OutboxOrdersCompanion::insert(u"c-1"_s, 2, us(at14_07_09), u"{}"_s, u"{}"_s, u"R"_s, us(0));
        c.settlesOrderId = 42;
        // The same row is read twice into separate records, so equality has to come from the
        // values.
        s().insert(c);
        const OutboxOrder a = s().single<OutboxOrdersTable>();
        const OutboxOrder b = s().single<OutboxOrdersTable>();
        QVERIFY(a == b);
        QCOMPARE(hashOf(a), hashOf(b));
        // Equal records must also hash alike under the same seed, or they would miss each other in
        // a QHash or QSet.
        QCOMPARE(qHash(a, 7), qHash(b, 7));

        OutboxOrder other = b;
        // From here on one field at a time is changed: first a value against NULL, then a number
        // that is not optional.
        other.settlesOrderId = std::nullopt;
        QVERIFY(!(a == other));
        other = b;
        other.attempts = 1;
        QVERIFY(!(a == other));
        // The same instant, once as UTC and once as local time, is not the same value.
        other = b;
        // The stored texts of the two differ as well, one with Z and one with an offset.
        other.rungAt = LocalTime::fromUtc(us(at14_07_09));
        QVERIFY(!(a == other));
    }

    void textFormsHideCredentialHashes() {
        auto c = OfflineCredentialsCompanion::insert(u"ann@shop.test"_s, u"Ann"_s, u"cashier"_s,
                                                     u"argon2id$secret-hash"_s, us(0));
        c.userId = 5;
        c.pinHash = u"argon2id$pin-hash"_s;
        // Covers the companion, whose text is also what the refusal messages are built from.
        QVERIFY(!toText(c).contains(u"secret-hash"_s));
        QVERIFY(toText(c).contains(u"passwordHash: Value(<hidden>), pinHash: Value(<hidden>)"_s));
        s().insert(c);
        const OfflineCredential row = s().single<OfflineCredentialsTable>();
        // Only the text form hides the hash; the record itself carries it, as a password check
        // needs it.
        QCOMPARE(row.passwordHash, u"argon2id$secret-hash"_s);
        QCOMPARE(toText(row), u"OfflineCredential(userId: 5, email: ann@shop.test, name: Ann, role: cashier, "
                              u"branchId: null, passwordHash: <hidden>, pinHash: <hidden>, "
                              u"lastOnlineAt: 1970-01-01T00:00:00.000Z)"_s);

        OfflineCredentialsCompanion broken = c;
        broken.email = std::nullopt;
        // A NULL email is refused, and the message quotes the whole companion, which is how its
        // values get into an error text.
        const QString error = errorOf([&] { s().insertOrUpdate(broken); });
        QVERIFY2(
            error.startsWith(u"Sorry, OfflineCredentialsCompanion(userId: Value(5), email: Value(null), "_s),
            qPrintable(error));
        QVERIFY(!error.contains(u"hash$"_s));
    }

    void nullInANotNullColumnFailsTheRead() {
        // The schema's own table would not take the NULL, so it is replaced by one without NOT
        // NULL to get such a row in.
        m_connection->execute(u"DROP TABLE server_reads"_s);
        m_connection->execute(
            u"CREATE TABLE server_reads (key TEXT, company_id INTEGER, payload TEXT, fetched_at TEXT)"_s);
        m_connection->execute(
            u"INSERT INTO server_reads VALUES ('k', 0, NULL, '2024-03-05T14:07:09.000Z')"_s);
        // The read fails and names table and column, where an empty string in the record would
        // hide the damage.
        QCOMPARE(errorOf([&] { s().select<ServerReadsTable>(); }),
                 u"The column \"server_reads\".\"payload\" holds NULL, but it is not nullable."_s);
    }

    void insertOrUpdateKeepsTheRowItsPlaceAndItsAbsentColumns() {
        s().insert(fullPrinter(u"a"_s, u"kitchen"_s, true));
        s().insert(fullPrinter(u"b"_s, u"kitchen"_s, false));
        // Gives only the four required values; the paper and copies that fullPrinter set for this
        // id are absent.
        auto again = LocalPrintersCompanion::insert(u"a"_s, u"Kitchen pass"_s, u"kitchen"_s, u"network"_s);
        s().insertOrUpdate(again);
        s().insertOrUpdate(LocalPrintersCompanion::insert(u"c"_s, u"New"_s, u"receipt"_s, u"usb"_s));

        const auto rows = s().select<LocalPrintersTable>();
        QCOMPARE(rows.size(), 3u);
        // Row a stays in first place and keeps 58mm. Deleting it and inserting it anew would put
        // it behind b and bring back the default of 80mm.
        QCOMPARE(rows[0].id, u"a"_s);
        QCOMPARE(rows[0].name, u"Kitchen pass"_s);
        QCOMPARE(rows[0].paper, u"58mm"_s); // absent: kept, not reset to its default
        QCOMPARE(rows[0].copies, 2);
        QCOMPARE(rows[1].id, u"b"_s);
        QCOMPARE(rows[2].id, u"c"_s);
        // There was no row c, so here the absent columns do take their defaults.
        QCOMPARE(rows[2].paper, u"80mm"_s);
    }

    void insertOrUpdateOnATwoColumnKey() {
        s().insertOrUpdate(ServerReadsCompanion::insert(u"rider:me"_s, u"1"_s, us(1000)));
        auto other = ServerReadsCompanion::insert(u"rider:me"_s, u"2"_s, us(2000));
        // The same key text under company 7 is a second row, because the table's key is made of
        // both columns.
        other.companyId = 7;
        s().insertOrUpdate(other);
        // companyId is absent and so defaults to 0, which makes this meet the first row: payload 1
        // becomes 3, and company 7 keeps its 2.
        auto again = ServerReadsCompanion::insert(u"rider:me"_s, u"3"_s, us(3000));
        s().insertOrUpdate(again);
        const auto rows = s().select<ServerReadsTable>();
        QCOMPARE(rows.size(), 2u);
        QCOMPARE(rows[0].companyId, 0);
        QCOMPARE(rows[0].payload, u"3"_s);
        QCOMPARE(rows[1].companyId, 7);
        QCOMPARE(rows[1].payload, u"2"_s);
    }

    void insertOrIgnoreLeavesTheFirstRow() {
        const auto first =
            OutboxOrdersCompanion::insert(u"c-1"_s, 2, us(0), u"{\"a\":1}"_s, u"{}"_s, u"R"_s, us(0));
        // Returns the new row's id, or no value when a row with the same unique value was already
        // there. The caller can tell the two apart without a second read.
        QCOMPARE(s().insertOrIgnore(first), std::optional<std::int64_t>(1));
        auto second = first;
        second.payload = u"{\"a\":2}"_s;
        QCOMPARE(s().insertOrIgnore(second), std::nullopt);
        QCOMPARE(s().single<OutboxOrdersTable>().payload, u"{\"a\":1}"_s);
        // The plain insert reports the same clash as an error, so a caller that expects repeats
        // has to choose insertOrIgnore.
        try {
            s().insert(second);
            QFAIL("a plain insert took a second row with the same unique value");
        } catch (const SqlError &e) {
            QCOMPARE(e.code(), 19);
        }
    }

    void autoIncrementIdsAreNeverReused() {
        for (int i = 1; i <= 3; ++i)
            s().insert(OutboxCashMovementsCompanion::insert(u"m-%1"_s.arg(i), 1, u"s"_s, u"in"_s, 5, 2,
                                                            u"Float"_s, us(0), LocalTime::fromUtc(us(0))));
        QCOMPARE(s().remove<OutboxCashMovementsTable>(Condition::always()), 3);
        // The table is empty again, and an ordinary SQLite row id would restart at 1. Ids 1 to 3
        // stay used up, so an id still held somewhere cannot come to mean another movement.
        const auto id = s().insert(OutboxCashMovementsCompanion::insert(
            u"m-4"_s, 1, u"s"_s, u"out"_s, 5, 2, u"Float"_s, us(0), LocalTime::fromUtc(us(0))));
        QCOMPARE(id, 4);
    }

    // Four sales and one pending round, set so that the two rung first must wait. The same Select
    // is run before and after the round goes, to show that the choice depends on the rows at the
    // time of the read.
    void conditionsSelectTheNextSaleToUpload() {
        auto sale = [&](const QString &uuid, std::int64_t rungAt) {
            return OutboxOrdersCompanion::insert(uuid, 1, us(rungAt), u"{}"_s, u"{}"_s, u"R"_s, us(0));
        };
        auto waitsForHold = sale(u"held"_s, 1);
        // Names a hold but no order id yet, so it is passed over in both reads although it was
        // rung first.
        waitsForHold.settlesHoldUuid = u"h-1"_s;
        s().insert(waitsForHold);
        auto waitsForRound = sale(u"round"_s, 2);
        // Has its order id, but a round for order 42 is still pending, and that holds it back.
        waitsForRound.settlesOrderId = 42;
        s().insert(waitsForRound);
        s().insert(sale(u"later"_s, 9));
        s().insert(sale(u"earlier"_s, 5));
        s().insert(
            PendingRoundsCompanion{.orderId = 42, .branchId = 1, .payload = u"{}"_s, .createdAt = us(0)});

        // A sale tied to a hold waits until it has an order id, and one with an order id waits
        // until no round is pending for it. The isNull check on settlesOrderId is needed for
        // ordinary sales: in SQL, NULL NOT IN a list with entries is not true, so they would drop
        // out as long as some round is pending.
        const Select next{
            .where = equals(&OutboxOrder::status, outboxStatusName(OutboxStatus::pending)) &&
                     (isNull(&OutboxOrder::settlesHoldUuid) || isNotNull(&OutboxOrder::settlesOrderId)) &&
                     (isNull(&OutboxOrder::settlesOrderId) ||
                      isNotInSelect(&OutboxOrder::settlesOrderId, &PendingRound::orderId)),
            .orderBy = {ascending(&OutboxOrder::rungAt)},
            .limit = 1};
        // Of the two sales free to go, rung at 5 and 9, the one at 5 is taken, though it was
        // stored last.
        QCOMPARE(s().single<OutboxOrdersTable>(next).clientUuid, u"earlier"_s);
        s().remove<PendingRoundsTable>(equals(&PendingRound::orderId, 42));
        // With the round gone, the sale rung at 2 comes ahead of the one at 5.
        QCOMPARE(s().single<OutboxOrdersTable>(next).clientUuid, u"round"_s);
        QCOMPARE(
            s().count<OutboxOrdersTable>(isIn(&OutboxOrder::clientUuid, QStringList{u"held"_s, u"later"_s})),
            2);
        // The negation leaves the other three of the four.
        QCOMPARE(s().count<OutboxOrdersTable>(!isIn(&OutboxOrder::clientUuid, QStringList{u"held"_s})), 3);
        // The lower bound is included and the upper is not: of 1, 2, 5 and 9 only 5 remains.
        QCOMPARE(s().count<OutboxOrdersTable>(atLeast(&OutboxOrder::rungAt, us(5)) &&
                                              below(&OutboxOrder::rungAt, us(9))),
                 1);
        QCOMPARE(
            s().select<OutboxOrdersTable>({.orderBy = {descending(&OutboxOrder::id)}}).front().clientUuid,
            u"earlier"_s);
        // No match gives no value, while more than one match is an error: without a condition all
        // four sales match.
        QVERIFY(s().singleOrNone<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, u"none"_s)}) ==
                std::nullopt);
        QVERIFY_THROWS_EXCEPTION(RowCountError, s().singleOrNone<OutboxOrdersTable>());
    }

    void sqlTextTakesOneStatementAndItsValuesBound() {
        // A text with a second statement is refused as a whole, so nothing after a semicolon is
        // dropped in silence.
        QVERIFY_THROWS_EXCEPTION(SqlError,
                                 m_connection->execute(u"DELETE FROM rider_pings; DROP TABLE rider_pings"_s));
        // SQLite reads an unbound ? as NULL, and the DELETE would quietly match nothing; here the
        // missing value is an error.
        QVERIFY_THROWS_EXCEPTION(SqlError, m_connection->execute(u"DELETE FROM rider_pings WHERE id = ?"_s));
        const QString hostile = u"x'); DROP TABLE rider_steps; --"_s;
        // The quote and the semicolon stay part of the value because it is bound, never pasted
        // into the SQL, and it reads back unchanged.
        s().insert(RiderStepsCompanion::insert(hostile, us(0), us(0)));
        QCOMPARE(s().single<RiderStepsTable>().action, hostile);
    }

    // A name that fits no status exactly reads as pending, be it in another case or empty.
    void outboxStatusReadsItsExactName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("synced") << u"synced"_s << u"OutboxStatus.synced"_s;
        QTest::newRow("discrepancy") << u"discrepancy"_s << u"OutboxStatus.discrepancy"_s;
        QTest::newRow("case matters") << u"Synced"_s << u"OutboxStatus.pending"_s;
        QTest::newRow("empty") << QString() << u"OutboxStatus.pending"_s;
    }
    void outboxStatusReadsItsExactName() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(toText(outboxStatusFrom(name)), text);
    }
};

QTEST_GUILESS_MAIN(TestTableRecords)
#include "tst_table_records.moc"
