// The past drawers on the fake service and a fake receipt printer: the 30 days of the trusted clock
// on the test's clock, the cards as the kept totals have them (an abandoned drawer, one never sent,
// totals that cannot be read), and the slip printed again: the service's rendering only for a close
// that went up, the till's own declaration when the kept totals cannot be read, one print at a time.

#include "data/db/offline_store.h"
#include "features/printing/local_printers.h"
#include "features/printing/print_service.h"
#include "features/printing/shift_slip_document.h"
#include "features/shifts/past_drawers_controller.h"
#include "screen_kit/theme/tavrilo_tokens.h"
#include "shift_till.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/qml_harness.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Served base64-encoded in "escpos" and looked for as raw bytes in what the printer received, so
// finding it proves that the slip came from the service and not from the till.
const QByteArray kServiceReprint = "SERVICE REPRINT\n";
// Both spans are in microseconds. A day is 24 * 60 * 60'000'000 = 86'400'000'000, which does not
// fit in 32 bits, so the type has to stay 64 bits wide.
constexpr std::int64_t kMinute = 60'000'000;
constexpr std::int64_t kDay = 24 * 60 * kMinute;

// What a test varies about a drawer. Left alone, the defaults give one closed a day ago on
// terminal 7, with no totals and nothing sent. Tests fill it with designated initializers, which
// must follow the declaration order, so moving a field breaks those calls.
struct ClosedDrawer {
    QString uuid;
    std::int64_t closedAgo = kDay; // microseconds before the clock's now
    std::optional<QString> totals{};
    // Also decides openSynced in close(): a drawer with an id here counts as opened on the
    // service. Whether its close went up is set apart, in closeSynced.
    std::optional<std::int64_t> serverId{};
    bool closeSynced = false;
    std::int64_t terminalId = 7;
};

// A paired till with a receipt printer (unless told otherwise) and the drawers a test closes.
struct PastTill : ShiftTill {
    fake_printer::FakePrinter printer;

    // The answer for the reprint is set before the printer is considered, so a till without a
    // printer still has a service able to render the slip.
    explicit PastTill(bool paired = true, bool withPrinter = true) : ShiftTill(paired) {
        service.on("GET", u"shifts/41/print"_s)
            .reply(200, {{"data", {{"escpos", kServiceReprint.toBase64().toStdString()}}}});
        if (!withPrinter) return;
        // Stops the whole run, because a QVERIFY here would only leave the constructor and let the
        // test go on without a printer.
        if (!printer.listen()) qFatal("the fake printer could not listen");
        // Built after listen(), because the port to save is the one the fake printer is listening
        // on. The name "Counter" comes back in the outcome the tests expect, "Printed on Counter."
        LocalPrinter receipt{.id = u"r1"_s,
                             .name = u"Counter"_s,
                             .role = PrinterRole::receipt,
                             .host = u"127.0.0.1"_s,
                             .port = printer.port()};
        awaitTask(registry->read(localPrintersProvider).save(receipt));
    }

    // Writes a closed drawer straight into the local store, with no closing flow involved. Times
    // count back from the test's clock, and the opening lies 8 hours before the close: with
    // closedAgo = kDay the drawer was opened 32 hours before now.
    void close(const ClosedDrawer &d) {
        const UtcTime closedAt = clock->now() - Microseconds(d.closedAgo);
        auto row =
            LocalShiftsCompanion::insert(d.uuid, 3, d.terminalId, closedAt - Microseconds(8 * 60 * kMinute));
        // This name is what theSlipAgain looks for in a slip the till rendered itself, and the
        // opener below appears in the expected card detail, so changing either means changing
        // those checks.
        row.terminalName = u"Front till"_s;
        row.openedBy = u"Ayesha"_s;
        row.openingFloat = 1000;
        row.closedAt = StoredDateTime(closedAt);
        row.countedCash = 1500.0;
        row.status = u"closed"_s;
        row.serverId = d.serverId;
        // Derived from the id, while closeSynced is passed as given. That makes the half-sent
        // drawer possible: id 41 with closeSynced false is one whose opening went up and whose
        // close did not.
        row.openSynced = d.serverId.has_value();
        row.closeSynced = d.closeSynced;
        row.totals = d.totals;
        awaitTask(store().saveShift(row));
    }

    // Loads the controller, waits until it reports loaded, and returns the uuids in the order it
    // holds them, so that tests can compare order as well as content. Other tests call it only for
    // the loading, since cards and printing need the drawers in place. It ends the run on a
    // timeout because QVERIFY cannot be used in a function that returns a value.
    std::vector<QString> listed(PastDrawersController &past) {
        past.load();
        if (!QTest::qWaitFor([&] { return past.loaded(); }, patient(10'000)))
            qFatal("the drawers did not load");
        std::vector<QString> uuids;
        for (const LocalShift &d : *past.state().drawers)
            uuids.push_back(d.clientUuid);
        return uuids;
    }
};

// Kept totals as JSON text. Expected and counted cash are fixed at 1512.5 and 1500, which agrees
// only with a variance of -12.5. With 1250 passed in, a card reading "Rs 1,250.00" therefore took
// cash_variance as it stands and did not subtract the two amounts.
QString figures(double variance, const char *closer = "Bilal") {
    return QString::fromStdString(Json{
        {"closed_by", closer},
        {"cash_variance", variance},
        {"expected_cash", 1512.5},
        {"counted_cash", 1500}}.dump());
}

// The index must be valid, since at() does not allow one out of range, so the drawers have to be
// loaded first.
QVariantMap cardOf(const PastDrawersController &past, int index) { return past.cards().at(index).toMap(); }

} // namespace

// Every test builds its own PastTill, so no drawer, printer or service answer carries over. A slot
// ending in _data fills the table for the slot it is named after, which then runs once for each
// row.
class TestPastDrawers : public QObject {
    Q_OBJECT
private slots:
    // Listed from 30 days before the trusted clock's now, newest close first; another till's
    // drawer and an open one never.
    void theLast30Days() {
        PastTill t;
        // Saved in an order that differs from the expected one, so the result cannot be right
        // merely by insertion order.
        t.close({.uuid = u"a-29d"_s, .closedAgo = 29 * kDay});
        // The two sides of the limit: a close 30 days and one minute ago is out, while one exactly
        // 30 days ago is still in.
        t.close({.uuid = u"b-30d-1min"_s, .closedAgo = 30 * kDay + kMinute});
        t.close({.uuid = u"c-30d"_s, .closedAgo = 30 * kDay});
        t.close({.uuid = u"d-1h"_s, .closedAgo = 60 * kMinute});
        // Closed well within the 30 days, so only its terminal, 8 instead of 7, can keep it off
        // the list.
        t.close({.uuid = u"e-other-till"_s, .closedAgo = kDay, .terminalId = 8});
        // Built by hand because close() always sets a closing time and the status "closed".
        auto open = LocalShiftsCompanion::insert(u"f-open"_s, 3, 7, t.clock->now());
        open.status = u"open"_s;
        awaitTask(t.store().saveShift(open));

        PastDrawersController past(t.registry.registry());
        QCOMPARE(t.listed(past), (std::vector<QString>{u"d-1h"_s, u"a-29d"_s, u"c-30d"_s}));

        // Two minutes on, the drawer closed exactly 30 days ago is 30 days and 2 minutes old and
        // drops out. A second controller is used so that the limit is worked out afresh from the
        // advanced clock.
        t.clock->advance(Microseconds(2 * kMinute));
        PastDrawersController later(t.registry.registry());
        QCOMPARE(t.listed(later), (std::vector<QString>{u"d-1h"_s, u"a-29d"_s}));
    }

    void anUnpairedTillListsNone() {
        PastTill t(false);
        // A drawer is in the store, so the empty list comes from the till being unpaired and not
        // from having no data. The controller must still report loaded, or listed() would end the
        // run.
        t.close({.uuid = u"a"_s});
        PastDrawersController past(t.registry.registry());
        QVERIFY(t.listed(past).empty());
        QVERIFY(past.cards().isEmpty());
    }

    // What a card says, from the totals the drawer kept at its close.
    void theCards_data() {
        QTest::addColumn<QString>("totals"); // "<none>" for none
        QTest::addColumn<QString>("closer");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<bool>("below");
        // The minus goes before the currency: -12.5 becomes "-Rs 12.50". An excess, as in the next
        // row, gets no plus sign.
        QTest::newRow("short") << figures(-12.5) << u" · closed by Bilal"_s << u"Difference -Rs 12.50"_s
                               << true;
        QTest::newRow("over") << figures(1250) << u" · closed by Bilal"_s << u"Difference Rs 1,250.00"_s
                              << false;
        // The text is rounded but the flag is not: -0.001 shows as "Rs 0.00" without a minus, yet
        // still counts as below.
        QTest::newRow("a hair short")
            << figures(-0.001) << u" · closed by Bilal"_s << u"Difference Rs 0.00"_s << true;
        // From here on no difference can be read, and the card drops both the closer and the
        // difference instead of failing. The cases are no totals, cut-off JSON, valid JSON that is
        // not an object, and a variance given as the text "5", which is not converted to a number.
        QTest::newRow("abandoned") << u"<none>"_s << QString() << QString() << false;
        QTest::newRow("not json") << u"{\"closed_by\":"_s << QString() << QString() << false;
        QTest::newRow("not an object") << u"[1,2]"_s << QString() << QString() << false;
        QTest::newRow("variance as text")
            << u"{\"closed_by\":\"\",\"cash_variance\":\"5\"}"_s << QString() << QString() << false;
    }
    void theCards() {
        QFETCH(QString, totals);
        QFETCH(QString, closer);
        QFETCH(QString, difference);
        QFETCH(bool, below);
        PastTill t;
        t.close({.uuid = u"a"_s, .totals = totals == u"<none>" ? std::nullopt : std::optional(totals)});
        PastDrawersController past(t.registry.registry());
        t.listed(past);
        // The expected times come from this loaded row through the same moment() function, so the
        // checks cover the wording and which time goes where, not the date format.
        const LocalShift &drawer = past.state().drawers->front();
        const QVariantMap card = cardOf(past, 0);
        QCOMPARE(card.value(u"title"_s).toString(),
                 u"Closed "_s + ShiftSlipDocument::moment(drawer.closedAt->instant()));
        QCOMPARE(card.value(u"detail"_s).toString(),
                 u"Opened "_s + ShiftSlipDocument::moment(drawer.openedAt.instant()) + u" · by Ayesha"_s +
                     closer);
        // A key missing from the map also reads as an empty string, and as false for the flag
        // below, so the rows without a difference accept either form.
        QCOMPARE(card.value(u"difference"_s).toString(), difference);
        QCOMPARE(card.value(u"below"_s).toBool(), below);
    }

    // The slip again: the service's rendering only for a close that went up, else the till's own;
    // kept totals that cannot be read give way to the till's declaration of the drawer.
    void theSlipAgain_data() {
        QTest::addColumn<std::optional<std::int64_t>>("serverId");
        QTest::addColumn<bool>("closeSynced");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<bool>("asksService");
        // What decides is closeSynced, not the id: the next row has the same id 41 but must not
        // ask the service. In the last row the totals are unreadable, yet the service is still
        // asked because the close went up.
        QTest::newRow("close went up") << std::optional<std::int64_t>(41) << true << figures(-12.5) << true;
        QTest::newRow("opened up, close never sent")
            << std::optional<std::int64_t>(41) << false << figures(-12.5) << false;
        QTest::newRow("never sent") << std::optional<std::int64_t>() << false << figures(3) << false;
        QTest::newRow("unreadable totals") << std::optional<std::int64_t>() << false << u"{oops"_s << false;
        QTest::newRow("unreadable totals, close went up")
            << std::optional<std::int64_t>(41) << true << u"[]"_s << true;
    }
    void theSlipAgain() {
        QFETCH(std::optional<std::int64_t>, serverId);
        QFETCH(bool, closeSynced);
        QFETCH(QString, totals);
        QFETCH(bool, asksService);
        PastTill t;
        t.close({.uuid = u"a"_s, .totals = totals, .serverId = serverId, .closeSynced = closeSynced});
        PastDrawersController past(t.registry.registry());
        t.listed(past);
        past.print(u"a"_s);
        // Checked straight after the call, before the event loop runs again: the drawer is marked
        // as printing at once, and the mark is cleared when the job ends.
        QCOMPARE(past.printing(), u"a"_s);
        QTRY_VERIFY_WITH_TIMEOUT(past.printing().isEmpty(), 20'000);
        QVERIFY2(past.outcomeOk(), qPrintable(past.outcome()));
        QCOMPARE(past.outcome(), u"Printed on Counter."_s);
        // An exact count, so a second request for the same slip fails the test, as does any
        // request for a drawer whose close was not sent.
        QCOMPARE(t.service.count("GET", u"shifts/41/print"_s), asksService ? 1 : 0);
        // The bytes reach the fake printer over a socket, so they are waited for and not assumed
        // to be there once the outcome is.
        QTRY_VERIFY(!t.printer.received().isEmpty());
        QCOMPARE(t.printer.received().contains(kServiceReprint), asksService);
        if (!asksService) QVERIFY(t.printer.received().contains("Front till"));
    }

    void withoutAPrinterTheOutcomeSaysSo() {
        PastTill t(true, false);
        // Everything but the printer is in order, with the close sent and the service ready to
        // answer, so the missing printer is the only reason for the failure.
        t.close({.uuid = u"a"_s, .totals = figures(0), .serverId = 41, .closeSynced = true});
        PastDrawersController past(t.registry.registry());
        t.listed(past);
        past.print(u"a"_s);
        QTRY_VERIFY(past.hasOutcome());
        QVERIFY(!past.outcomeOk());
        QCOMPARE(past.outcome(),
                 u"No receipt printer is set up on this till yet — add one under Printers."_s);
        // A failed print must clear the mark too, or the till would go on looking busy.
        QVERIFY(past.printing().isEmpty());
    }

    // The page: the cards, one print at a time with the others' buttons off, its outcome; the
    // empty text for a till with none.
    void theScreen() {
        PastTill t;
        // Holds back the service's answer until open() is called, which keeps the print under way
        // long enough to look at the buttons.
        auto gate = std::make_shared<FakeGate>();
        t.service.on("GET", u"shifts/41/print"_s)
            .waitFor(gate)
            .reply(200, {{"data", {{"escpos", kServiceReprint.toBase64().toStdString()}}}});
        // Closed 2 hours, 3 days and 9 days ago, so newest first they become cards 0, 1 and 2. The
        // third has no totals and is there for the hidden difference.
        t.close({.uuid = u"a"_s,
                 .closedAgo = 2 * 60 * kMinute,
                 .totals = figures(-12.5),
                 .serverId = 41,
                 .closeSynced = true});
        t.close({.uuid = u"b"_s, .closedAgo = 3 * kDay, .totals = figures(250, "Sana")});
        t.close({.uuid = u"c"_s, .closedAgo = 9 * kDay});
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/shifts/PastDrawersScreen.qml"_s));
        // Waiting for the last card lets the first two be fetched below without a wait of their
        // own.
        QTRY_VERIFY(h.find(u"past-drawer-2"_s));
        QQuickItem *first = h.find(u"past-drawer-0"_s);
        QQuickItem *second = h.find(u"past-drawer-1"_s);
        QCOMPARE(itemIn(first, u"past-drawer-difference"_s)->property("color").value<QColor>(),
                 TavriloTokens::light.danger);
        QCOMPARE(itemIn(first, u"past-drawer-difference"_s)->property("text").toString(),
                 u"Difference -Rs 12.50"_s);
        QVERIFY(!itemIn(h.find(u"past-drawer-2"_s), u"past-drawer-difference"_s)->isVisible());
        QVERIFY(!shown(h.find(u"past-drawers-none"_s)));

        // The checks between this tap and gate->open() see the print in progress: both buttons are
        // off, but only the tapped one changes its label.
        QVERIFY(h.tap(itemIn(first, u"past-drawer-print"_s)));
        QTRY_COMPARE(itemIn(first, u"past-drawer-print"_s)->property("label").toString(), u"Printing…"_s);
        QVERIFY(!itemIn(second, u"past-drawer-print"_s)->isEnabled());
        QVERIFY(!itemIn(first, u"past-drawer-print"_s)->isEnabled());
        QCOMPARE(itemIn(second, u"past-drawer-print"_s)->property("label").toString(), u"Print"_s);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"past-drawers-outcome"_s)), 20'000);
        QCOMPARE(h.find(u"past-drawers-outcome"_s)->property("message").toString(), u"Printed on Counter."_s);
        QVERIFY(itemIn(second, u"past-drawer-print"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"past-drawers"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    void theScreenWithNone() {
        // Neither paired nor given a printer, and no drawer is saved.
        PastTill t(false, false);
        QmlHarness h({900, 600});
        QVERIFY(h.load(u"features/shifts/PastDrawersScreen.qml"_s));
        QTRY_VERIFY(shown(h.find(u"past-drawers-none"_s)));
        QCOMPARE(h.find(u"screen-scaffold-title"_s)->property("text").toString(), u"Past drawers"_s);
        QML_VERIFY_CLEAN(h);
    }
};

// The moc include after this line is required because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(TestPastDrawers)
#include "tst_past_drawers.moc"
