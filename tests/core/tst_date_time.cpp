/*
 * Checks conversion between microsecond counts since 1970, ISO date texts and the texts kept in
 * the database, in both directions. Expected values are fixed integers and strings, so a mistake
 * in parsing cannot be hidden by the same mistake in formatting. Table rows pass through the free
 * functions toIsoUtcText and parseIsoToUtc or through StoredDateTime, which keeps UTC and local
 * values apart. Local results depend on the time zone of the process: initTestCase sets it before
 * the other tests run, and the one test that changes it puts it back.
 */
#include "core/date_time.h"
#include "support/outside_metatypes.h"

#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <cstdint>
#include <ctime>
#include <optional>

namespace {
// The named instants count microseconds and are divided by 1000 where they meet QDateTime, which
// counts milliseconds. This one is march5 plus 14 h 7 min 9.12 s: 1709596800 + 50829.12 =
// 1709647629.12 seconds.
constexpr std::int64_t at14_07_09_120 = 1709647629120000; // 2024-03-05T14:07:09.120Z
constexpr std::int64_t at14_07_09 = 1709647629000000;     // 2024-03-05T14:07:09.000Z
constexpr std::int64_t march5 = 1709596800000000;         // 2024-03-05T00:00:00.000Z
// Year 0 comes directly before year 1, in the Gregorian calendar carried backwards. year1 minus
// year0 is 31,622,400 s, or 366 days, so year 0 is a leap year.
constexpr std::int64_t year0 = -62167219200000000;        // 0000-01-01T00:00:00.000Z
constexpr std::int64_t year1 = -62135596800000000;        // 0001-01-01T00:00:00.000Z
constexpr std::int64_t yearMinus1 = -62198755200000000;   // -0001-01-01T00:00:00.000Z
constexpr std::int64_t year10000 = 253402300800000000;    // +010000-01-01T00:00:00.000Z
constexpr int plus5 = 5 * 3600;

UtcTime us(std::int64_t micros) { return UtcTime::fromMicroseconds(micros); }
// none and some give the cells of the parse table the exact type of their column. Qt Test checks
// the type of a streamed value against the column, so a bare std::nullopt or integer would not do.
std::optional<std::int64_t> none() { return std::nullopt; }
std::optional<std::int64_t> some(std::int64_t micros) { return micros; }

// Reduces a parse to a count or nothing, so that accepted and refused texts go through the same
// comparison and a refusal is not dereferenced.
std::optional<std::int64_t> parsedMicros(const QString &text) {
    const auto parsed = parseIsoToUtc(text);
    return parsed ? std::optional(parsed->microsecondsSinceEpoch()) : std::nullopt;
}
} // namespace

// Qt Test runs initTestCase first, then the tests in the order of declaration, calling a slot
// ending in _data just before the test it feeds.
class TestDateTime : public QObject {
    Q_OBJECT
private slots:
    // The tests of local time run in a zone five hours ahead of UTC without summer time:
    // Asia/Karachi when the time zone data is installed, else the POSIX rule of the same offset.
    void initTestCase() {
        // The file is looked for first because the C library falls back to UTC on a zone name it
        // cannot find. In a POSIX rule the number is what must be added to reach UTC, so -5 means
        // five hours ahead.
        const QByteArray zone = QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Karachi"))
                                    ? QByteArray("Asia/Karachi")
                                    : QByteArray("<+05>-5");
        qputenv("TZ", zone);
        // Makes the C library read the changed variable; a zone it had read earlier could
        // otherwise stay in force.
        tzset();
        // If Qt has not taken up the zone, the run ends here, since Qt Test runs no test after a
        // failed initTestCase.
        QCOMPARE(QTimeZone::systemTimeZone().offsetFromUtc(
                     QDateTime::fromMSecsSinceEpoch(at14_07_09 / 1000, Qt::UTC)),
                 plus5);
    }

    // The fraction has three digits for a whole number of milliseconds and six otherwise: 120,000
    // µs gives .120 and 120,456 µs gives .120456.
    void utcText_data() {
        QTest::addColumn<std::int64_t>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << std::int64_t(0) << "1970-01-01T00:00:00.000Z";
        QTest::newRow("milliseconds") << at14_07_09_120 << "2024-03-05T14:07:09.120Z";
        QTest::newRow("whole second") << at14_07_09 << "2024-03-05T14:07:09.000Z";
        QTest::newRow("microseconds") << at14_07_09_120 + 456 << "2024-03-05T14:07:09.120456Z";
        QTest::newRow("one microsecond") << std::int64_t(1) << "1970-01-01T00:00:00.000001Z";
        QTest::newRow("one millisecond") << std::int64_t(1000) << "1970-01-01T00:00:00.001Z";
        QTest::newRow("1 ms before epoch") << std::int64_t(-1000) << "1969-12-31T23:59:59.999Z";
        // Before 1970 the count must be split into day and time by rounding down: -1 µs is day -1
        // with 86,399,999,999 µs gone. Division that cuts towards zero would give day 0 and a
        // negative time.
        QTest::newRow("1 us before epoch") << std::int64_t(-1) << "1969-12-31T23:59:59.999999Z";
        QTest::newRow("1 day before epoch") << std::int64_t(-86400000000) << "1969-12-31T00:00:00.000Z";
        QTest::newRow("just before a day") << std::int64_t(-86400000000 - 1) << "1969-12-30T23:59:59.999999Z";
        QTest::newRow("leap day") << std::int64_t(951782400000000) << "2000-02-29T00:00:00.000Z";
        QTest::newRow("year 1") << year1 << "0001-01-01T00:00:00.000Z";
        QTest::newRow("year 0") << year0 << "0000-01-01T00:00:00.000Z";
        QTest::newRow("last of year 9999") << std::int64_t(253402300799999000) << "9999-12-31T23:59:59.999Z";
        // One millisecond after the row above, the year widens to a sign and six digits, while
        // year -1 keeps four digits behind its minus.
        QTest::newRow("year 10000") << year10000 << "+010000-01-01T00:00:00.000Z";
        QTest::newRow("year -1") << yearMinus1 << "-0001-01-01T00:00:00.000Z";
    }
    // The text made from the count must read back to that same count, and the value written for
    // the database must be the very same text.
    void utcText() {
        QFETCH(std::int64_t, micros);
        QFETCH(QString, text);
        QCOMPARE(toIsoUtcText(us(micros)), text);
        // and back, through both readers
        QCOMPARE(parsedMicros(text), some(micros));
        const auto stored = StoredDateTime::fromDatabaseText(text);
        QVERIFY(stored);
        QVERIFY(stored->isUtc());
        QCOMPARE(stored->instant().microsecondsSinceEpoch(), micros);
        QCOMPARE(StoredDateTime(us(micros)).toDatabaseText(), text);
    }

    // Accepted texts come first, then, from the empty row on, refused ones. A text without an
    // offset counts as UTC here whatever the system zone, so a date alone is UTC midnight.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<std::int64_t>>("micros");
        QTest::newRow("UTC form") << "2024-03-05T14:07:09.120Z" << some(at14_07_09_120);
        QTest::newRow("no fraction") << "2024-03-05T14:07:09Z" << some(at14_07_09);
        QTest::newRow("no offset is UTC") << "2024-03-05T14:07:09.000" << some(at14_07_09);
        QTest::newRow("space separator") << "2024-03-05 14:07:09Z" << some(at14_07_09);
        QTest::newRow("lower case t and z") << "2024-03-05t14:07:09z" << some(at14_07_09);
        QTest::newRow("space before Z") << "2024-03-05T14:07:09 Z" << some(at14_07_09);
        QTest::newRow("basic form") << "20240305T140709Z" << some(at14_07_09);
        QTest::newRow("comma fraction") << "2024-03-05T14:07:09,12Z" << some(at14_07_09_120);
        // Fraction digits count from the left: .1 is 100,000 µs, not 1.
        QTest::newRow("one fraction digit") << "2024-03-05T14:07:09.1Z" << some(at14_07_09 + 100000);
        QTest::newRow("microseconds") << "2024-03-05T14:07:09.120456Z" << some(at14_07_09_120 + 456);
        // The seventh digit is dropped, not rounded: .1204569 stays at 120,456 µs and does not
        // become 120,457.
        QTest::newRow("extra digits cut off") << "2024-03-05T14:07:09.1204569Z" << some(at14_07_09_120 + 456);
        QTest::newRow("+05:00") << "2024-03-05T19:07:09+05:00" << some(at14_07_09);
        QTest::newRow("space +05:00") << "2024-03-05T19:07:09.000 +05:00" << some(at14_07_09);
        QTest::newRow("+0500") << "2024-03-05T19:07:09+0500" << some(at14_07_09);
        QTest::newRow("+05") << "2024-03-05T19:07:09+05" << some(at14_07_09);
        QTest::newRow("-05:30") << "2024-03-05T08:37:09-05:30" << some(at14_07_09);
        // The offset is subtracted from the written time: 23:07:09 minus -15:00 passes midnight,
        // so the date must move on to 5 March.
        QTest::newRow("offset over midnight") << "2024-03-04T23:07:09-15:00" << some(at14_07_09);
        QTest::newRow("date alone") << "2024-03-05" << some(march5);
        QTest::newRow("basic date alone") << "20240305" << some(march5);
        QTest::newRow("hours and minutes") << "2024-03-05T14:07" << some(march5 + 50820000000);
        QTest::newRow("hours alone") << "2024-03-05T14Z" << some(march5 + 50400000000);
        QTest::newRow("1 ms before epoch") << "1969-12-31T23:59:59.999Z" << some(-1000);
        QTest::newRow("six-digit year") << "+010000-01-01T00:00:00Z" << some(year10000);
        QTest::newRow("negative year") << "-0001-01-01" << some(yearMinus1);
        QTest::newRow("leap day") << "2024-02-29" << some(1709164800000000);
        QTest::newRow("last second of a day")
            << "2024-03-05T23:59:59.999999Z" << some(march5 + 86400000000 - 1);

        // From here on the parser must give no value, instead of carrying an excess into the next
        // field, as 30 February into 1 March.
        QTest::newRow("empty") << "" << none();
        QTest::newRow("garbage") << "not a date" << none();
        QTest::newRow("month 13") << "2024-13-01" << none();
        QTest::newRow("month 0") << "2024-00-10" << none();
        QTest::newRow("day 0") << "2024-03-00" << none();
        QTest::newRow("30 February") << "2024-02-30" << none();
        QTest::newRow("29 February, no leap year") << "2023-02-29" << none();
        QTest::newRow("hour 24") << "2024-03-05T24:00:00Z" << none();
        QTest::newRow("minute 60") << "2024-03-05T14:60Z" << none();
        QTest::newRow("second 60") << "2024-03-05T14:07:60Z" << none();
        QTest::newRow("offset hour 24") << "2024-03-05T14:07:09+24:00" << none();
        QTest::newRow("offset minute 60") << "2024-03-05T14:07:09+05:60" << none();
        QTest::newRow("one-digit offset") << "2024-03-05T14:07:09+5:00" << none();
        QTest::newRow("point without digits") << "2024-03-05T14:07:09.Z" << none();
        // The same date without the Z is accepted: a zone mark needs a time before it.
        QTest::newRow("date with Z") << "2024-03-05Z" << none();
        QTest::newRow("T alone") << "2024-03-05T" << none();
        QTest::newRow("two-digit year") << "24-03-05" << none();
        QTest::newRow("one-digit month") << "2024-3-05" << none();
        QTest::newRow("trailing space") << "2024-03-05T14:07:09 " << none();
        QTest::newRow("leading space") << " 2024-03-05" << none();
        QTest::newRow("trailing text") << "2024-03-05T14:07:09Z now" << none();
        QTest::newRow("double Z") << "2024-03-05T14:07:09ZZ" << none();
        QTest::newRow("fraction without seconds") << "2024-03-05T14:07.5Z" << none();
        QTest::newRow("seven-digit year") << "1234567-01-01" << none();
        // Unicode classes these full-width characters as decimal digits too, so a check such as
        // QChar::isDigit would let them through.
        QTest::newRow("non-ASCII digits") << QStringLiteral("\uFF12\uFF10\uFF12\uFF14-03-05") << none();
        // Overflow is not the reason here: 64 bits of microseconds reach about 292,000 years from
        // 1970, so this year would fit and must be refused by a narrower limit.
        QTest::newRow("beyond the range") << "+275761-01-01" << none();
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(std::optional<std::int64_t>, micros);
        QCOMPARE(parsedMicros(text), micros);
    }

    // Rounding goes towards minus infinity on both sides of 1970. The last text is -1999 µs, which
    // gives -2; cutting towards zero would give -1, and the -1 µs before it would become 0.
    void millisecondsRoundDown() {
        QCOMPARE(parseIsoToUtc(u"1970-01-01T00:00:01.999Z")->millisecondsSinceEpoch(), 1999);
        QCOMPARE(parseIsoToUtc(u"1969-12-31T23:59:59.999Z")->millisecondsSinceEpoch(), -1);
        QCOMPARE(parseIsoToUtc(u"1969-12-31T23:59:59.999999Z")->millisecondsSinceEpoch(), -1);
        QCOMPARE(parseIsoToUtc(u"1969-12-31T23:59:59.998001Z")->millisecondsSinceEpoch(), -2);
    }

    void localText_data() {
        QTest::addColumn<std::int64_t>("micros");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("+05:00") << at14_07_09_120 << plus5 << "2024-03-05T19:07:09.120 +05:00";
        QTest::newRow("microseconds") << at14_07_09_120 + 456 << plus5 << "2024-03-05T19:07:09.120456 +05:00";
        QTest::newRow("-03:30") << at14_07_09 << -(3 * 3600 + 1800) << "2024-03-05T10:37:09.000 -03:30";
        // A zero offset is written as +00:00 and not as Z, because the ending is what marks the
        // value as local when it is read back.
        QTest::newRow("zero offset") << at14_07_09 << 0 << "2024-03-05T14:07:09.000 +00:00";
        // 14:07:09 plus 10:45 is 24:52:09, so the text must show 00:52:09 on the next day.
        QTest::newRow("over midnight") << at14_07_09 << 10 * 3600 + 2700 << "2024-03-06T00:52:09.000 +10:45";
        QTest::newRow("before epoch") << std::int64_t(-1000) << -3600 << "1969-12-31T22:59:59.999 -01:00";
    }
    void localText() {
        QFETCH(std::int64_t, micros);
        QFETCH(int, offset);
        QFETCH(QString, text);
        QCOMPARE(StoredDateTime(LocalTime(us(micros), offset)).toDatabaseText(), text);
        // Read back: the same instant, as local time (in the system zone).
        const auto stored = StoredDateTime::fromDatabaseText(text);
        QVERIFY(stored);
        QVERIFY(!stored->isUtc());
        QCOMPARE(stored->instant().microsecondsSinceEpoch(), micros);
        // The written offset serves to find the instant and is not kept: whatever the row wrote,
        // the value read back has the system zone's five hours.
        QCOMPARE(stored->local()->offsetSeconds(), plus5);
        QCOMPARE(*stored, StoredDateTime(LocalTime(us(micros), offset)));
    }

    // The offset written here is already the system zone's, so the local value itself must survive
    // the trip, not just its instant as in localText.
    void localRoundTrip() {
        for (const std::int64_t micros : {at14_07_09_120, at14_07_09_120 + 456, std::int64_t(0),
                                          std::int64_t(-1), std::int64_t(-1000), year1}) {
            const StoredDateTime written(LocalTime::fromUtc(us(micros)));
            // In year 1 the zone data gives local mean time while the POSIX rule still gives five
            // hours. When that offset has seconds the trip is skipped, as toDatabaseText would
            // throw.
            if (micros != year1)
                QCOMPARE(written.local()->offsetSeconds(), plus5);
            else if (written.local()->offsetSeconds() % 60 != 0)
                continue; // Asia/Karachi's local mean time in year 1 has seconds; see below
            const auto read = StoredDateTime::fromDatabaseText(written.toDatabaseText());
            QVERIFY(read);
            QCOMPARE(*read, written);
            QCOMPARE(read->local(), written.local());
        }
    }

    void localFromUtcUsesSystemZone() {
        const LocalTime local = LocalTime::fromUtc(us(at14_07_09_120));
        QCOMPARE(local.instant(), us(at14_07_09_120));
        QCOMPARE(local.offsetSeconds(), plus5);
        QCOMPARE(StoredDateTime(local).toDatabaseText(), QStringLiteral("2024-03-05T19:07:09.120 +05:00"));
    }

    // The ending picks the kind: an offset makes the value local, Z or no offset makes it UTC. So
    // the date alone means another instant here than in the parse table, five hours before march5.
    void readForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<std::int64_t>("micros");
        QTest::newRow("UTC form") << "2024-03-05T14:07:09.000Z" << true << at14_07_09;
        QTest::newRow("UTC without Z") << "2024-03-05T14:07:09.000" << true << at14_07_09;
        QTest::newRow("UTC with microseconds")
            << "2024-03-05T14:07:09.120456Z" << true << at14_07_09_120 + 456;
        QTest::newRow("UTC minutes only") << "2024-03-05T14:07" << true << march5 + 50820000000;
        QTest::newRow("local") << "2024-03-05T19:07:09.000 +05:00" << false << at14_07_09;
        QTest::newRow("local without space") << "2024-03-05T19:07:09.000+05:00" << false << at14_07_09;
        QTest::newRow("local +0500") << "2024-03-05T19:07:09.000 +0500" << false << at14_07_09;
        QTest::newRow("local +05") << "2024-03-05T19:07:09.000 +05" << false << at14_07_09;
        QTest::newRow("local, other offset") << "2024-03-05T09:07:09.000 -05:00" << false << at14_07_09;
        // "-05" at the end reads like an offset: a date alone is local midnight.
        QTest::newRow("date alone") << "2024-03-05" << false << march5 - plus5 * std::int64_t(1000000);
    }
    void readForms() {
        QFETCH(QString, text);
        QFETCH(bool, utc);
        QFETCH(std::int64_t, micros);
        const auto stored = StoredDateTime::fromDatabaseText(text);
        QVERIFY(stored);
        QCOMPARE(stored->isUtc(), utc);
        QCOMPARE(stored->instant().microsecondsSinceEpoch(), micros);
        QCOMPARE(stored->local().has_value(), !utc);
    }

    // The database reader is stricter than parseIsoToUtc on one point: a lower-case z is not seen
    // as the UTC mark, so a Z is added and the doubled ending is refused.
    void readMalformed_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("Z alone") << "Z";
        QTest::newRow("offset alone") << "+05:00";
        QTest::newRow("bad month") << "2024-13-05T14:07:09.000Z";
        QTest::newRow("bad local") << "2024-02-30T19:07:09.000 +05:00";
        QTest::newRow("lower-case z gets a second Z") << "2024-03-05T14:07:09.000z";
        QTest::newRow("trailing text") << "2024-03-05T14:07:09.000Z x";
    }
    void readMalformed() {
        QFETCH(QString, text);
        QVERIFY(!StoredDateTime::fromDatabaseText(text));
    }

    void sameUtcInstant() {
        const auto withZ = StoredDateTime::fromDatabaseText(u"2024-03-05T14:07:09.000Z");
        const auto withoutZ = StoredDateTime::fromDatabaseText(u"2024-03-05T14:07:09.000");
        QVERIFY(withZ && withoutZ);
        QCOMPARE(*withZ, *withoutZ);
        QCOMPARE(*withZ, StoredDateTime(us(at14_07_09)));
        // Equal values must hash alike, or a QHash or QSet could hold the same instant twice.
        QCOMPARE(qHash(*withZ), qHash(*withoutZ));
    }

    // Equality looks at the instant and at whether the value is UTC or local, and leaves the
    // offset out. The hash must leave it out as well.
    void equality() {
        const StoredDateTime utc(us(at14_07_09));
        const StoredDateTime local(LocalTime(us(at14_07_09), plus5));
        const StoredDateTime localOtherOffset(LocalTime(us(at14_07_09), -3600));
        QVERIFY(utc == utc);
        QVERIFY(!(utc == local));           // same instant, but one UTC and one local
        QVERIFY(local == localOtherOffset); // same instant, both local
        QCOMPARE(qHash(local), qHash(localOtherOffset));
        QVERIFY(!(utc == StoredDateTime(us(at14_07_09 + 1))));
        QVERIFY(!(local == StoredDateTime(LocalTime(us(at14_07_09 + 1), plus5))));
        QCOMPARE(local.instant(), utc.instant());
        QVERIFY(!utc.local());
    }

    // A stored offset has hours and minutes only, so one that is not a multiple of 60 s cannot be
    // written. The message shows the sign once for all fields: -1 becomes -00:00:01.
    void invalidOffset_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("message");
        QTest::newRow("+05:30:15") << (5 * 3600 + 30 * 60 + 15)
                                   << "Cannot be mapped to SQL: Invalid UTC offset +05:30:15";
        QTest::newRow("-00:00:01") << -1 << "Cannot be mapped to SQL: Invalid UTC offset -00:00:01";
        QTest::newRow("LMT of Kolkata")
            << (5 * 3600 + 53 * 60 + 28) << "Cannot be mapped to SQL: Invalid UTC offset +05:53:28";
    }
    void invalidOffset() {
        QFETCH(int, offset);
        QFETCH(QString, message);
        // Building the value works with such an offset; the refusal comes only when the text is
        // made.
        const StoredDateTime value(LocalTime(us(at14_07_09), offset));
        try {
            (void)value.toDatabaseText();
            QFAIL("no exception");
        } catch (const InvalidUtcOffset &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    // A system zone whose offset has seconds (local mean time of old dates in the time zone data)
    // gives a local time that cannot be stored.
    void systemOffsetWithSeconds() {
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", "<+0530>-5:30:15");
        tzset();
        // The offset is fixed when the value is made, so it must still be 19,815 s after the zone
        // has been put back.
        const LocalTime local = LocalTime::fromUtc(us(at14_07_09));
        qputenv("TZ", before);
        tzset();
        QCOMPARE(local.offsetSeconds(), 5 * 3600 + 30 * 60 + 15);
        QVERIFY_THROWS_EXCEPTION(InvalidUtcOffset, (void)StoredDateTime(local).toDatabaseText());
        QCOMPARE(LocalTime::fromUtc(us(at14_07_09)).offsetSeconds(), plus5);
    }

    // QDateTime counts whole milliseconds, so the extra 999 µs are dropped, and -1 µs rounds down
    // to -1 ms.
    void displayForms() {
        const QDateTime utc = UtcTime::fromMicroseconds(at14_07_09_120 + 999).toQDateTime();
        QCOMPARE(utc.timeSpec(), Qt::UTC);
        QCOMPARE(utc.toMSecsSinceEpoch(), at14_07_09_120 / 1000);
        const QDateTime local = LocalTime(us(at14_07_09_120), plus5).toQDateTime();
        QCOMPARE(local.offsetFromUtc(), plus5);
        QCOMPARE(local.time(), QTime(19, 7, 9, 120));
        QCOMPARE(UtcTime::fromMicroseconds(-1).toQDateTime().toMSecsSinceEpoch(), -1);
        QCOMPARE(StoredDateTime(us(0)).toQDateTime().timeSpec(), Qt::UTC);
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
