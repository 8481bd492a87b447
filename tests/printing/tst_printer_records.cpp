/*
 * Table-driven tests that pin how a printer record is read from JSON, written back and judged.
 * Text goes through parsed() into the record's readers, and the result is compared as JSON against
 * a full object that withDefaults() builds, so a row names just the keys it changes. Two ways in
 * are held to different rules: the computer's own JSON throws on a wrong type, while an entry from
 * the service falls back to defaults. The later tests build records directly with printer() and
 * kitchen() to check completeness, the address shown and which paper roll the kitchen gets.
 */
#include "features/printing/printer_records.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

// The UTF-8 copy has a name of its own, so its bytes stay alive for the whole call to jsonOf.
ordered_json parsed(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return jsonOf(utf8);
}

// Every key with its default, for rows that change a few.
QString withDefaults(const QString &id, const QString &changes = {}) {
    // ordered_json keeps its keys in insertion order, so the dumped text lists them in the order
    // written here. A new key with a default belongs in this list too, or the rows that compare
    // against it stop matching.
    ordered_json json = {{"id", id.toStdString()}, {"name", "Printer"},
                         {"role", "receipt"},      {"transport", "network"},
                         {"paper", "80mm"},        {"host", nullptr},
                         {"port", 9100},           {"mac", nullptr},
                         {"queue", nullptr},       {"copies", 1},
                         {"cut_paper", true},      {"open_drawer", false},
                         {"is_default", true},     {"server_printer_id", nullptr}};
    // No changes is skipped because an empty text is not a JSON document. Setting a key that
    // exists replaces its value and keeps its place: {"copies":2} turns the 1 above into 2 and
    // moves nothing. An unknown key would be appended at the end.
    if (!changes.isEmpty()) {
        // items() refers to the object it is called on, so the parsed changes need a name that
        // outlives the loop.
        const ordered_json changed = parsed(changes);
        for (const auto &[key, value] : changed.items())
            json[key] = value;
    }
    return QString::fromStdString(json.dump());
}

// Builds a record with just an address or none. What isn't passed stays at the record's own
// default, which is why the network rows further down expect port 9100 without setting it.
LocalPrinter printer(PrintTransport transport, std::optional<QString> host = std::nullopt,
                     std::optional<QString> mac = std::nullopt, std::optional<QString> queue = std::nullopt) {
    LocalPrinter p{.id = u"p1"_s, .transport = transport};
    p.host = std::move(host);
    p.mac = std::move(mac);
    p.queue = std::move(queue);
    return p;
}

// A kitchen printer that is complete unless a row passes std::nullopt as its host. The transport
// is not set, so the record's default decides which address field counts, and that is the host.
LocalPrinter kitchen(const QString &id, const QString &paper, bool isDefault, bool cutPaper = true,
                     std::optional<QString> host = u"10.0.0.9"_s) {
    return {.id = id,
            .role = PrinterRole::kitchen,
            .paper = paper,
            .host = std::move(host),
            .cutPaper = cutPaper,
            .isDefault = isDefault};
}

} // namespace

// QTest calls the function ending in _data first and then runs the test of the same name once for
// each row it added, with QFETCH picking the row's values by column name. A failed row does not
// keep the later ones from running.
class TestPrinterRecords : public QObject {
    Q_OBJECT
private slots:
    // Sends each value through its stored word and back, as text and, for roles, as a JSON string
    // too. The loops count through the enums' integers, so they rely on the values being
    // contiguous and on the named ends being the first and last; a value added beyond them is not
    // visited.
    void wordsReadBackAndUnknownOnesFallBack() {
        for (int v = PrinterRole::receipt; v <= PrinterRole::invoice; ++v) {
            const PrinterRole role = PrinterRole::Value(v);
            QCOMPARE(PrinterRole::from(role.wire()), role);
            QCOMPARE(PrinterRole::from(ordered_json(role.wire().toStdString())), role);
        }
        for (int v = PrintTransport::browser; v <= PrintTransport::zcsInner; ++v) {
            const PrintTransport transport = PrintTransport::Value(v);
            QCOMPARE(PrintTransport::from(transport.wire()), transport);
        }
        // Matching is exact: a capital letter is enough to miss. A number is not taken as an enum
        // value either, and null counts as unknown; all three end at receipt.
        QCOMPARE(PrinterRole::from(u"Kitchen"_s), PrinterRole::receipt);
        QCOMPARE(PrinterRole::from(ordered_json(2)), PrinterRole::receipt);
        QCOMPARE(PrinterRole::from(ordered_json()), PrinterRole::receipt);
        // The enumerator's spelling is not the stored word. sunmiCloud is stored as "sunmi_cloud",
        // as checked below, so the camel-case form falls back to network.
        QCOMPARE(PrintTransport::from(u"sunmiCloud"_s), PrintTransport::network);
        QCOMPARE(PrintTransport::from(ordered_json(true)), PrintTransport::network);
        QCOMPARE(PrintTransport(PrintTransport::sunmiCloud).wire(), u"sunmi_cloud"_s);
        QCOMPARE(PrintTransport(PrintTransport::usb).label(), u"USB (this computer)"_s);
        QCOMPARE(PrinterRole(PrinterRole::invoice).label(), u"Invoice"_s);
    }

    void onlyNetworkAndSpoolerPrintersAreReachedHere_data() {
        // The enum travels as an int, a type QTest's columns know without registration, and is
        // cast back to Value in the test.
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("available");
        QTest::newRow("browser") << int(PrintTransport::browser) << true;
        QTest::newRow("network") << int(PrintTransport::network) << true;
        QTest::newRow("bluetooth") << int(PrintTransport::bluetooth) << false;
        QTest::newRow("usb") << int(PrintTransport::usb) << true;
        QTest::newRow("sunmi cloud") << int(PrintTransport::sunmiCloud) << true;
        QTest::newRow("sunmi built-in") << int(PrintTransport::sunmiInner) << false;
        QTest::newRow("zcs built-in") << int(PrintTransport::zcsInner) << false;
    }
    void onlyNetworkAndSpoolerPrintersAreReachedHere() {
        QFETCH(int, transport);
        QFETCH(bool, available);
        QCOMPARE(PrintTransport(PrintTransport::Value(transport)).availableOn(), available);
    }

    void jsonTakesItsDefaults_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only an id") << uR"({"id":"p1"})"_s << withDefaults(u"p1"_s);
        // A null must act exactly like an absent key, so this row expects the same result as the
        // one with just an id.
        QTest::newRow("nulls are missing values")
            << uR"({"id":"p1","name":null,"role":null,"transport":null,"paper":null,"host":null,)"
               uR"("port":null,"mac":null,"queue":null,"copies":null,"cut_paper":null,)"
               uR"("open_drawer":null,"is_default":null,"server_printer_id":null})"_s
            << withDefaults(u"p1"_s);
        // Flags compare with the real booleans and not by truthiness: 0 and "no" are not false, so
        // both stay true, and 1 is not true, so the drawer stays shut.
        QTest::newRow("only false stops the cut and the default, only true opens the drawer")
            << uR"({"id":"p1","cut_paper":0,"is_default":"no","open_drawer":1})"_s << withDefaults(u"p1"_s);
        QTest::newRow("false and true")
            << uR"({"id":"p1","cut_paper":false,"is_default":false,"open_drawer":true})"_s
            << withDefaults(u"p1"_s, uR"({"cut_paper":false,"open_drawer":true,"is_default":false})"_s);
        QTest::newRow("unknown words")
            << uR"({"id":"p1","role":"bar","transport":"fax"})"_s << withDefaults(u"p1"_s);
        // These two fields fall back even for a wrong JSON type, unlike the text and integer
        // fields, which throw in jsonOfTheWrongTypeDoesNotRead.
        QTest::newRow("role and transport that are not text")
            << uR"({"id":"p1","role":1,"transport":["usb"]})"_s << withDefaults(u"p1"_s);
        // Fractions are cut towards zero: 2.5 gives 2 and -7.5 gives -7, not -8. 9100.9 gives
        // 9100, which is the default port, so the expected changes do not mention it.
        QTest::newRow("numbers are truncated")
            << uR"({"id":"p1","port":9100.9,"copies":2.5,"server_printer_id":-7.5})"_s
            << withDefaults(u"p1"_s, uR"({"copies":2,"server_printer_id":-7})"_s);
        // None of these values is a default, so a key that was not read would show. The output has
        // its own fixed key order whatever the input's was, and the unknown key "extra" does not
        // survive.
        QTest::newRow("every value given, keys in another order")
            << uR"({"server_printer_id":12,"is_default":false,"open_drawer":true,"cut_paper":false,)"
               uR"("copies":3,"queue":"EPSON TM-T20","mac":"AA:BB","port":515,"host":"10.0.0.5",)"
               uR"("paper":"58mm","transport":"usb","role":"kitchen","name":"Grill","id":"server-12",)"
               uR"("extra":"dropped"})"_s
            << uR"({"id":"server-12","name":"Grill","role":"kitchen","transport":"usb","paper":"58mm",)"
               uR"("host":"10.0.0.5","port":515,"mac":"AA:BB","queue":"EPSON TM-T20","copies":3,)"
               uR"("cut_paper":false,"open_drawer":true,"is_default":false,"server_printer_id":12})"_s;
    }
    void jsonTakesItsDefaults() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const LocalPrinter read = LocalPrinter::fromJson(parsed(input));
        COMPARE_JSON(read.toJson(), parsed(expected));
        // Reading what was just written must give an equal record, which catches a field that
        // toJson writes in a form fromJson does not take, or one that is lost on the way.
        QCOMPARE(LocalPrinter::fromJson(read.toJson()), read);
    }

    // The id is required and must be text. The other fields here may be absent or null, but a
    // value of the wrong type throws instead of turning into a default, so damage is not mistaken
    // for a setting.
    void jsonOfTheWrongTypeDoesNotRead_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("no id") << uR"({"name":"Bar"})"_s;
        QTest::newRow("null id") << uR"({"id":null})"_s;
        QTest::newRow("id a number") << uR"({"id":5})"_s;
        QTest::newRow("port as text") << uR"({"id":"p1","port":"9100"})"_s;
        QTest::newRow("copies as a bool") << uR"({"id":"p1","copies":true})"_s;
        QTest::newRow("service id as text") << uR"({"id":"p1","server_printer_id":"7"})"_s;
        // This is a number, so a type check alone would let it pass. Converting a double that the
        // integer type cannot hold is undefined in C++, so the range has to be checked before the
        // conversion.
        QTest::newRow("port past any integer") << uR"({"id":"p1","port":1e300})"_s;
        QTest::newRow("name a number") << uR"({"id":"p1","name":3})"_s;
        QTest::newRow("paper a number") << uR"({"id":"p1","paper":80})"_s;
        QTest::newRow("host an object") << uR"({"id":"p1","host":{}})"_s;
        QTest::newRow("queue a list") << uR"({"id":"p1","queue":[]})"_s;
    }
    void jsonOfTheWrongTypeDoesNotRead() {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(UnreadablePrinterJson, LocalPrinter::fromJson(parsed(input)));
        // The same object as the single element of an array: decode passes the failure on for the
        // whole text and does not drop the bad printer quietly.
        QVERIFY_THROWS_EXCEPTION(UnreadablePrinterJson, LocalPrinter::decode(u'[' + input + u']'));
    }

    void decodeReadsTheObjectsOfAnArray_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        // Empty text is not valid JSON either, yet it means that nothing is kept and gives an
        // empty list, where other unparsable text throws.
        QTest::newRow("empty text") << QString() << QStringList();
        QTest::newRow("empty list") << u"[]"_s << QStringList();
        QTest::newRow("not a list") << uR"({"id":"a"})"_s << QStringList();
        QTest::newRow("text") << uR"("a")"_s << QStringList();
        // Elements that are not objects are passed over and the order of the rest is kept. The
        // inner array is skipped whole, so "c" is not found inside it.
        QTest::newRow("other elements skipped")
            << uR"([1,"b",null,{"id":"a"},[{"id":"c"}],{"id":"d"}])"_s << QStringList{u"a"_s, u"d"_s};
    }
    void decodeReadsTheObjectsOfAnArray() {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        QStringList decoded;
        for (const auto &p : LocalPrinter::decode(text))
            decoded.append(p.id);
        QCOMPARE(decoded, ids);
    }

    void decodeRefusesWhatIsNotJson() {
        // The closing bracket is missing although the one object is whole: decode gives no partial
        // list.
        QVERIFY_THROWS_EXCEPTION(UnreadablePrinterJson, LocalPrinter::decode(u"[{\"id\":\"a\"}"_s));
        QVERIFY_THROWS_EXCEPTION(UnreadablePrinterJson, LocalPrinter::decode(u"printers"_s));
        // A kept list nested 10,000 deep is damaged, not a list to walk down.
        QVERIFY_THROWS_EXCEPTION(UnreadablePrinterJson,
                                 LocalPrinter::decode(uR"([{"id":"a"},)"_s + QString(10'000, u'[') +
                                                      QString(10'000, u']') + u']'));
    }

    void serviceEntriesReadLeniently_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        // The number 12 becomes both the local id "server-12" and server_printer_id. Two given
        // values are not taken over: the queue reads as null, and is_default comes out true
        // although the entry says false.
        QTest::newRow("everything given")
            << uR"({"id":12,"name":"Grill","role":"kitchen","transport":"usb","paper":"58mm",)"
               uR"("host":"10.0.0.5","port":9101,"mac":"AA:BB","queue":"EPSON","copies":2,)"
               uR"("cut_paper":false,"open_drawer":true,"is_default":false})"_s
            << uR"({"id":"server-12","name":"Grill","role":"kitchen","transport":"usb","paper":"58mm",)"
               uR"("host":"10.0.0.5","port":9101,"mac":"AA:BB","queue":null,"copies":2,)"
               uR"("cut_paper":false,"open_drawer":true,"is_default":true,"server_printer_id":12})"_s;
        QTest::newRow("only an id") << uR"({"id":7})"_s
                                    << withDefaults(u"server-7"_s, uR"({"server_printer_id":7})"_s);
        // The same "port":"9100" that makes fromJson throw is tolerated here. Text is not
        // converted to a number: copies "2" gives the default 1. Only the id is read more loosely,
        // with 7.0 accepted as 7.
        QTest::newRow("wrong types take defaults")
            << uR"({"id":7.0,"name":5,"paper":80,"host":1,"port":"9100","copies":"2","role":3,)"
               uR"("cut_paper":"no","open_drawer":"yes"})"_s
            << withDefaults(u"server-7"_s, uR"({"server_printer_id":7})"_s);
        QTest::newRow("id as digits")
            << uR"({"id":"31"})"_s << withDefaults(u"server-31"_s, uR"({"server_printer_id":31})"_s);
    }
    void serviceEntriesReadLeniently() {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        COMPARE_JSON(LocalPrinter::fromServer(parsed(entry)).toJson(), parsed(expected));
    }

    void completenessAndAddress_data() {
        QTest::addColumn<LocalPrinter>("printer");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("where");
        QTest::newRow("network with a host")
            << printer(PrintTransport::network, u"10.0.0.5"_s) << true << u"10.0.0.5:9100"_s;
        // An empty host is as incomplete as a missing one, but the address tells them apart: a
        // present empty text is shown as it is, ":9100", and the dash stands for an absent value.
        QTest::newRow("network with an empty host")
            << printer(PrintTransport::network, u""_s) << false << u":9100"_s;
        QTest::newRow("network without a host") << printer(PrintTransport::network) << false << u"—:9100"_s;
        // Each transport looks at its own field alone, so a queue name does not complete a network
        // printer.
        QTest::newRow("network ignores a queue")
            << printer(PrintTransport::network, {}, {}, u"EPSON"_s) << false << u"—:9100"_s;
        QTest::newRow("bluetooth with a mac")
            << printer(PrintTransport::bluetooth, {}, u"AA:BB"_s) << true << u"AA:BB"_s;
        QTest::newRow("bluetooth with a host only")
            << printer(PrintTransport::bluetooth, u"10.0.0.5"_s) << false << u"—"_s;
        QTest::newRow("spooler with a printer name")
            << printer(PrintTransport::usb, {}, {}, u"EPSON TM-T20"_s) << true << u"EPSON TM-T20"_s;
        QTest::newRow("spooler with an empty name")
            << printer(PrintTransport::usb, {}, {}, u""_s) << false << u""_s;
        QTest::newRow("spooler without a name") << printer(PrintTransport::usb) << false << u"—"_s;
        // These transports have no address to fill in, so they are complete with nothing set and
        // show a fixed wording.
        QTest::newRow("sunmi built-in") << printer(PrintTransport::sunmiInner) << true << u"Built in"_s;
        QTest::newRow("zcs built-in") << printer(PrintTransport::zcsInner) << true << u"Built in"_s;
        QTest::newRow("browser") << printer(PrintTransport::browser) << true << u"Browser"_s;
        QTest::newRow("sunmi cloud") << printer(PrintTransport::sunmiCloud) << true << u"Sunmi Cloud"_s;
    }
    void completenessAndAddress() {
        // The fetched value hides the helper function of the same name inside this test.
        QFETCH(LocalPrinter, printer);
        QFETCH(bool, complete);
        QFETCH(QString, where);
        QCOMPARE(printer.isComplete(), complete);
        QCOMPARE(printer.where(), where);
    }

    void kitchenRoll_data() {
        QTest::addColumn<QList<LocalPrinter>>("printers");
        QTest::addColumn<std::optional<QString>>("roll");
        // Complete and on 58mm, so if a receipt printer were picked by mistake, the row below that
        // expects 80mm would read 58mm.
        const LocalPrinter receipt{.id = u"r"_s, .paper = u"58mm"_s, .host = u"10.0.0.2"_s};
        QTest::newRow("no printers") << QList<LocalPrinter>{} << std::optional<QString>();
        QTest::newRow("no kitchen printer") << QList{receipt} << std::optional<QString>();
        QTest::newRow("80mm that cuts")
            << QList{receipt, kitchen(u"k"_s, u"80mm"_s, true)} << std::optional(u"80mm"_s);
        // A printer that does not cut adds ";nocut" to the paper's word; one that cuts adds
        // nothing.
        QTest::newRow("58mm that does not cut")
            << QList{kitchen(u"k"_s, u"58mm"_s, true, false)} << std::optional(u"58mm;nocut"_s);
        QTest::newRow("a4") << QList{kitchen(u"k"_s, u"a4"_s, true)} << std::optional<QString>();
        QTest::newRow("only an incomplete one")
            << QList{kitchen(u"k"_s, u"80mm"_s, true, true, std::nullopt)} << std::optional<QString>();
        // k1 is the default but has no host. Incomplete printers drop out before the default is
        // preferred, so k2 is used although it is not the default.
        QTest::newRow("the second one is the complete one")
            << QList{kitchen(u"k1"_s, u"80mm"_s, true, true, std::nullopt),
                     kitchen(u"k2"_s, u"58mm"_s, false)}
            << std::optional(u"58mm"_s);
        QTest::newRow("the default one over the first")
            << QList{kitchen(u"k1"_s, u"80mm"_s, false), kitchen(u"k2"_s, u"58mm"_s, true, false)}
            << std::optional(u"58mm;nocut"_s);
        QTest::newRow("the first when none is default")
            << QList{kitchen(u"k1"_s, u"58mm"_s, false), kitchen(u"k2"_s, u"80mm"_s, false)}
            << std::optional(u"58mm"_s);
        // The printer is chosen first and its paper looked at afterwards. k1 wins as the default,
        // a4 is no roll, and the search does not go on to k2.
        QTest::newRow("an a4 default gives none although a roll follows")
            << QList{kitchen(u"k1"_s, u"a4"_s, true), kitchen(u"k2"_s, u"80mm"_s, false)}
            << std::optional<QString>();
    }
    void kitchenRoll() {
        QFETCH(QList<LocalPrinter>, printers);
        QFETCH(std::optional<QString>, roll);
        // An absent roll becomes a plain word, so a failed comparison prints both sides as text.
        QCOMPARE(kitchenRollOf(printers).value_or(u"<none>"_s), roll.value_or(u"<none>"_s));
    }
};

// These tests need no window, so the application object is created without a GUI. The class with
// Q_OBJECT is declared in this source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPrinterRecords)
#include "tst_printer_records.moc"
