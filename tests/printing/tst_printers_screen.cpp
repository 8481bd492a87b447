// The printers screen and the printer form on screen, on the fake service, a fake print system and
// the fake network printer: a till without printers taking on a branch printer through the form,
// the live states and a test print on one row only, editing, removing with its question, and the
// page the paid view opens. Screenshots of the screen and the form at both window sizes.

#include "features/printing/local_printers.h"
#include "features/printing/printers_route.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/fake_service_till.h"
#include "support/fake_spooler.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using fake_printer::FakePrinter;

namespace {

// A till on the fake service whose print system and network printer are fakes.
struct PrintersTill : FakeServiceTill {
    // Shared between the test and the registry, so a queue added through this pointer after
    // construction is seen by the code under test.
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    FakePrinter printer;

    PrintersTill() {
        // The provider's value is itself a shared pointer to the Spooler base, hence the
        // unique_ptr around a shared_ptr. It is put in place here, before a test loads a screen
        // that would read it.
        registry->put(spoolerProvider, std::make_unique<std::shared_ptr<Spooler>>(spooler));
        // Listening comes first because the tests take the port from the running fake. A
        // constructor cannot report a test failure and return as QVERIFY does, so a failure here
        // ends the program.
        if (!printer.listen()) qFatal("the fake printer could not listen");
        // Two seconds is well below the ten that the tests wait for the screen, so a request
        // without an answer fails while the test is still watching.
        registry->read(apiProvider)
            .setTimeouts(
                {.connect = std::chrono::milliseconds(2000), .receive = std::chrono::milliseconds(2000)});
    }

    LocalPrinters &printers() { return registry->read(localPrintersProvider); }
    // Writes straight to the store, past the form, and waits for each save before the next begins.
    // Called before the screen is loaded, so the screen starts with these printers.
    void keep(const QList<LocalPrinter> &kept) {
        for (const auto &one : kept)
            awaitTask(store().savePrinter(one.toRow()));
    }
    // A network printer on the fake printer.
    LocalPrinter onTheFake(const QString &id, const QString &name) const {
        // The fields not named keep their defaults, which the status test relies on when it
        // expects a receipt printer with 80mm paper that cuts. The port is read at the time of the
        // call, so the fake must be listening already.
        return {.id = id,
                .name = name,
                .transport = PrintTransport::network,
                .host = u"127.0.0.1"_s,
                .port = printer.port()};
    }
    NoticeMessenger &notices() { return registry->read(noticeMessengerProvider); }
};

// A port nothing listens on.
quint16 closedPort() {
    // Listening for a moment yields a real port number, and stopping frees it again. The number is
    // read after the stop, so the fake has to remember it.
    FakePrinter gone;
    gone.listen();
    gone.stopListening();
    return gone.port();
}

// A missing item gives a marker text and not a null pointer access, so QTRY_COMPARE can keep
// asking for an item that has yet to appear, and a failure tells "not there" from "empty".
QString printersText(QmlHarness &h, const QString &name, const char *property = "text") {
    auto *item = h.find(name);
    return item ? item->property(property).toString() : u"<missing>"_s;
}

// Brings an item of the screen's list into the window.
void printersScrollTo(QmlHarness &h, const QString &name) {
    // Any part not found leaves the list where it is. The caller's own check on the item then
    // reports the failure.
    auto *flick = h.find(u"printers-content"_s);
    auto *item = h.find(name);
    auto *content = flick ? flick->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content || !item) return;
    // Measured against the content item, which moves along with the scrolling, so the result is
    // the same wherever the list stands now.
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    // The furthest the list can scroll, held at zero for content shorter than the view because
    // std::clamp needs its upper bound not to be below the lower. With content 1200 high in a view
    // of 700 the limit is 500: an item at 900 asks for 800 and gets 500, and one at 40 asks for
    // -60 and gets 0.
    const qreal most = std::max(0.0, flick->property("contentHeight").toReal() - flick->height());
    flick->setProperty("contentY", std::clamp(top - 100, 0.0, most));
}

// A click lands at a place in the window, so an item further down the list has to be scrolled into
// view first. The result is the click's own.
bool printersClick(QmlHarness &h, const QString &name) {
    printersScrollTo(h, name);
    return h.click(name);
}

// One wide and one narrow window, shared by the tests that must hold in both layouts.
void printersWindowSizes() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("500x800") << QSize(500, 800);
}

// Gives "500x800" for the narrow window, so each size writes its screenshots under a name of its
// own.
QString sizeTag(QSize size) { return u"%1x%2"_s.arg(size.width()).arg(size.height()); }

} // namespace

// Each test prepares the till and the service's answers first and loads the screen afterwards,
// since the screen starts asking as soon as it is up. The till is declared before the harness and
// so is destroyed after it, which keeps the registry alive for as long as the QML. Changes that
// take time are awaited with the QTRY macros; once one has been seen, what follows from it is
// checked directly.
class TestPrintersScreen : public QObject {
    Q_OBJECT
private slots:
    // No printer yet: the warning, the add row and the branch's printers that this till can use.
    // A branch printer is taken on only by the form's "Save printer", with its address shown.
    void aTillWithoutPrinters_data() { printersWindowSizes(); }
    void aTillWithoutPrinters() {
        QFETCH(QSize, window);
        PrintersTill till;
        // The default is the queue added second, so the form's order further down shows that the
        // default was moved to the front and not merely listed first.
        till.spooler->add(u"Office"_s);
        till.spooler->add(u"Front desk"_s);
        till.spooler->setDefault(u"Front desk"_s);
        till.service.on("GET", u"printers"_s)
            .reply(200, {{"data", Json::array({{{"id", 12},
                                                {"name", "Pass"},
                                                {"role", "kitchen"},
                                                {"transport", "network"},
                                                {"host", "127.0.0.1"},
                                                {"port", till.printer.port()}},
                                               {{"id", 13}, {"name", "Web"}, {"transport", "browser"}}})}});

        QmlHarness h(window);
        QVERIFY(h.load(u"features/printing/PrintersScreen.qml"_s));
        // This item comes from the service's answer, so waiting for it also gives meaning to the
        // later check that printer 13 is absent: before the answer nothing would be suggested at
        // all.
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"printer-suggestion-server-12"_s)), 10'000);
        QCOMPARE(printersText(h, u"screen-scaffold-title"_s), u"Printers"_s);
        // This computer pairs no Bluetooth printer: the page does not speak of one.
        QCOMPARE(
            printersText(h, u"printers-intro"_s),
            u"Which printer this till prints on. Kept on this computer, so it is nobody else's business, "
            u"and it works with the network down."_s);
        QVERIFY(shown(h.find(u"printers-none"_s)));
        QVERIFY(shown(h.find(u"printers-add"_s)));
        QVERIFY(!h.find(u"printer-suggestion-server-13"_s));
        QVERIFY(!h.screenshot(u"printers-empty-"_s + sizeTag(window)).isEmpty());

        QVERIFY(printersClick(h, u"printer-suggestion-server-12"_s));
        QTRY_VERIFY(shown(h.find(u"printer-form-save"_s)));
        QCOMPARE(printersText(h, u"printer-form-host"_s), u"127.0.0.1"_s);
        QCOMPARE(printersText(h, u"printer-form-port"_s), QString::number(till.printer.port()));
        QVERIFY(shown(h.find(u"printer-form-host"_s)));
        QCOMPARE(printersText(h, u"printer-form-save"_s, "label"), u"Save printer"_s);
        // The suggestion brings its host and port along, so the form is complete and can be saved
        // without typing.
        QVERIFY(h.find(u"printer-form-save"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"printer-form-suggestion-"_s + sizeTag(window)).isEmpty());
        // Opening the form stores nothing.
        QCOMPARE(awaitTask(till.store().printers()).size(), 0u);

        QVERIFY(h.click(u"printer-form-save"_s));
        // The row carries the id made from the service's number, "server-12". Once it is there,
        // the suggestion must be gone, and the branch section is hidden as well because the other
        // entry, 13, is not offered.
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"printer-row-server-12"_s), 10'000);
        QVERIFY(!h.find(u"printer-suggestion-server-12"_s));
        QVERIFY(!shown(h.find(u"printers-branch"_s)));
        QVERIFY(!shown(h.find(u"printers-none"_s)));
        // The suggested address is the fake printer's own, which is listening, so a real
        // connection can succeed.
        QTRY_COMPARE_WITH_TIMEOUT(printersText(h, u"printer-status-server-12"_s), u"Reachable"_s, 10'000);
        const QList<LocalPrinter> kept = till.printers().printers();
        QCOMPARE(kept.size(), 1);
        // The link to the service's printer and its kitchen role must both survive the way through
        // the form.
        QCOMPARE(kept[0].serverPrinterId, 12);
        QCOMPARE(kept[0].role, PrinterRole::kitchen);

        // A new printer: the print system's default first and picked; closing saves nothing.
        QVERIFY(printersClick(h, u"printers-add"_s));
        QTRY_COMPARE(printersText(h, u"printer-form-queue-0"_s, "title"), u"Front desk"_s);
        QCOMPARE(printersText(h, u"sheet-header-title"_s), u"Add a printer"_s);
        QVERIFY(h.find(u"printer-form-queue-0"_s)->property("chosen").toBool());
        QVERIFY(!h.find(u"printer-form-queue-1"_s)->property("chosen").toBool());
        // Saving is possible at this point, so the unchanged count below is due to closing the
        // form and not to a disabled button.
        QVERIFY(h.find(u"printer-form-save"_s)->isEnabled());
        QVERIFY(!h.screenshot(u"printer-form-add-"_s + sizeTag(window)).isEmpty());
        QVERIFY(h.click(u"sheet-header-close"_s));
        // Wait until the form is gone before counting, so that a save set off by closing would
        // have had its chance to show.
        QTRY_VERIFY(!h.find(u"printer-form-save"_s));
        QCOMPARE(till.printers().printers().size(), 1);
        QML_VERIFY_CLEAN(h);
    }

    // A computer without a printer: the form says so in the print system's words.
    void aComputerWithoutPrinters() {
        PrintersTill till;
        // The spooler has no queues and the branch has no printers, so neither source offers
        // anything to pick.
        till.service.on("GET", u"printers"_s).reply(200, {{"data", Json::array()}});
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/printing/PrintersScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"printers-add"_s)), 10'000);
        QVERIFY(printersClick(h, u"printers-add"_s));
        QTRY_VERIFY(shown(h.find(u"printer-form-no-queue"_s)));
        QCOMPARE(printersText(h, u"printer-form-queue-title"_s), u"Which printer of this computer"_s);
        QCOMPARE(printersText(h, u"printer-form-no-queue"_s, "message"),
                 u"This computer has no printer installed yet. Install it in this computer's printer "
                 "settings, with the maker's own driver or as a raw printer, then come back — installing a "
                 "printer is the print system's job, not the till's."_s);
        QVERIFY(!h.screenshot(u"printer-form-no-printer"_s).isEmpty());
        QVERIFY(h.click(u"sheet-header-close"_s));
        QTRY_VERIFY(!h.find(u"printer-form-save"_s));
        QML_VERIFY_CLEAN(h);
    }

    // Every printer reads "Checking…" until it answers; a test print runs on its own row only.
    void statesAndTestPrints_data() { printersWindowSizes(); }
    void statesAndTestPrints() {
        QFETCH(QSize, window);
        PrintersTill till;
        LocalPrinter front = till.onTheFake(u"front"_s, u"Front counter"_s);
        // Three copies show up in the row's text and in the number of pages received. The service
        // id 5 decides which path the test page is asked from, "printers/5/test".
        front.copies = 3;
        front.serverPrinterId = 5;
        // The counterpart of the front printer: nothing listens on its port, it does not cut and
        // it opens the drawer, so its row reads KICK and has no CUT. It has no service id either.
        const LocalPrinter back{.id = u"back"_s,
                                .name = u"Back office"_s,
                                .role = PrinterRole::invoice,
                                .transport = PrintTransport::network,
                                .host = u"127.0.0.1"_s,
                                .port = closedPort(),
                                .cutPaper = false,
                                .openDrawer = true,
                                .isDefault = true};
        const LocalPrinter office{.id = u"office"_s,
                                  .name = u"Office"_s,
                                  .transport = PrintTransport::usb,
                                  .queue = u"Office"_s,
                                  .isDefault = false};
        // The queue has the same name as the office record's, which is how that row comes to be
        // reachable without a network address.
        till.spooler->add(u"Office"_s);
        till.keep({front, back, office});
        // The branch's answer is held back until the gate opens, which gives the test a stretch of
        // time in which the rows must still read "Checking…".
        auto branchAnswer = std::make_shared<FakeGate>();
        till.service.on("GET", u"printers"_s).waitFor(branchAnswer).reply(200, {{"data", Json::array()}});

        QmlHarness h(window);
        QVERIFY(h.load(u"features/printing/PrintersScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"printer-row-office"_s), 10'000);
        for (const QString &id : {u"front"_s, u"back"_s, u"office"_s})
            QCOMPARE(printersText(h, u"printer-status-"_s + id), u"Checking\u2026"_s);
        QVERIFY(!shown(h.find(u"printers-none"_s)));
        // Only what applies is listed: "3 COPIES" appears here, while the back row, with a single
        // copy, has no such part.
        QCOMPARE(printersText(h, u"printer-meta-front"_s),
                 u"RECEIPT \u00b7 NETWORK (LAN) 127.0.0.1:%1 \u00b7 80MM \u00b7 3 COPIES \u00b7 CUT"_s.arg(
                     till.printer.port()));
        QCOMPARE(printersText(h, u"printer-meta-back"_s),
                 u"INVOICE \u00b7 NETWORK (LAN) 127.0.0.1:%1 \u00b7 80MM \u00b7 KICK"_s.arg(back.port));
        QVERIFY(shown(h.find(u"printer-default-front"_s)));
        QVERIFY(!shown(h.find(u"printer-default-office"_s)));

        branchAnswer->open();
        QTRY_COMPARE_WITH_TIMEOUT(printersText(h, u"printer-status-front"_s), u"Reachable"_s, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(printersText(h, u"printer-status-back"_s),
                                  PrinterStatus(PrinterStatus::unreachable).message(), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(printersText(h, u"printer-status-office"_s), u"Reachable"_s, 10'000);
        QVERIFY(!h.screenshot(u"printers-"_s + sizeTag(window)).isEmpty());

        // The service's test page waits: only the tested row says so.
        auto testPage = std::make_shared<FakeGate>();
        // Registered before the click, since the click sends the request. The page travels as
        // base64 inside the JSON, and the printer must receive the decoded bytes.
        till.service.on("POST", u"printers/5/test"_s)
            .waitFor(testPage)
            .reply(200, {{"data", {{"escpos", QByteArray("TEST PAGE").toBase64().toStdString()}}}});
        QVERIFY(printersClick(h, u"printer-test-front"_s));
        // While the gate is shut the button shows its progress and is disabled, so the same row
        // cannot start a second print. The other rows keep their text and stay usable.
        QTRY_COMPARE(printersText(h, u"printer-test-front"_s), u"Printing\u2026"_s);
        QVERIFY(!h.find(u"printer-test-front"_s)->isEnabled());
        for (const QString &id : {u"back"_s, u"office"_s}) {
            QCOMPARE(printersText(h, u"printer-test-"_s + id), u"Test print"_s);
            QVERIFY(h.find(u"printer-test-"_s + id)->isEnabled());
        }
        testPage->open();
        QTRY_COMPARE_WITH_TIMEOUT(printersText(h, u"printer-test-front"_s), u"Test print"_s, 10'000);
        QVERIFY(h.find(u"printer-test-front"_s)->isEnabled());
        QCOMPARE(till.notices().message(), u"Test print sent."_s);
        QCOMPARE(till.notices().toneValue(), int(NoticeTone::success));
        // A successful test says more than a successful connection: the state moves from
        // "Reachable" to "Ready".
        QCOMPARE(printersText(h, u"printer-status-front"_s), u"Ready"_s);
        // One page for each of its three copies.
        QTRY_COMPARE(till.printer.received(), QByteArray("TEST PAGE").repeated(3));

        // A failed one: its sentence as a warning, and the row keeps the outcome's state.
        QVERIFY(printersClick(h, u"printer-test-back"_s));
        // The last notice was a success, so the change of tone marks the arrival of the new one.
        // Waiting for just any message would be met at once by the old text.
        QTRY_COMPARE_WITH_TIMEOUT(till.notices().toneValue(), int(NoticeTone::warning), 20'000);
        // Only the beginning with the address is fixed, and the whole sentence is printed if it
        // does not match.
        QVERIFY2(till.notices().message().startsWith(u"Could not reach 127.0.0.1:%1"_s.arg(back.port)),
                 qPrintable(till.notices().message()));
        QTRY_COMPARE(printersText(h, u"printer-test-back"_s), u"Test print"_s);
        QCOMPARE(printersText(h, u"printer-status-back"_s),
                 PrinterStatus(PrinterStatus::unreachable).message());
        QML_VERIFY_CLEAN(h);
    }

    // Edit keeps the row's id; Remove asks first, and removing the only printer warns again.
    void editingAndRemoving() {
        PrintersTill till;
        till.keep({till.onTheFake(u"front"_s, u"Front"_s)});
        QmlHarness h({1366, 768});
        QVERIFY(h.load(u"features/printing/PrintersScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"printer-row-front"_s), 10'000);

        QVERIFY(h.click(u"printer-edit-front"_s));
        QTRY_VERIFY(shown(h.find(u"printer-form-save"_s)));
        QCOMPARE(printersText(h, u"sheet-header-title"_s), u"Edit printer"_s);
        QCOMPARE(printersText(h, u"printer-form-name"_s), u"Front"_s);
        QVERIFY(h.click(u"printer-form-role-kitchen"_s));
        QVERIFY(h.click(u"printer-form-save"_s));
        // value(0) gives a default record when the list is empty, so polling cannot run past its
        // end. The default role is not kitchen, so an empty list does not pass for a saved change.
        // The direct index below comes after the size check.
        QTRY_COMPARE_WITH_TIMEOUT(till.printers().printers().value(0).role, PrinterRole::kitchen, 10'000);
        QCOMPARE(till.printers().printers().size(), 1);
        QCOMPARE(till.printers().printers()[0].id, u"front"_s);
        QTRY_VERIFY(!h.find(u"printer-form-save"_s));

        // The question is answered twice. Keeping must leave the printer alone; confirming, on the
        // second round, must remove it.
        QVERIFY(h.click(u"printer-remove-front"_s));
        QTRY_VERIFY(shown(h.find(u"remove-printer-title"_s)));
        QCOMPARE(printersText(h, u"remove-printer-title"_s), u"Remove Front?"_s);
        QVERIFY(!h.screenshot(u"printers-remove"_s).isEmpty());
        QVERIFY(h.click(u"remove-printer-keep"_s));
        QTRY_VERIFY(!shown(h.find(u"remove-printer-title"_s)));
        QCOMPARE(till.printers().printers().size(), 1);

        QVERIFY(h.click(u"printer-remove-front"_s));
        QTRY_VERIFY(shown(h.find(u"remove-printer-title"_s)));
        QVERIFY(h.click(u"remove-printer-confirm"_s));
        // The row's going shows that the screen followed, and the store is read as well, because a
        // printer that was dropped from the screen alone would return at the next start.
        QTRY_VERIFY_WITH_TIMEOUT(!h.find(u"printer-row-front"_s), 10'000);
        QVERIFY(shown(h.find(u"printers-none"_s)));
        QCOMPARE(awaitTask(till.store().printers()).size(), 0u);
        QML_VERIFY_CLEAN(h);
    }

    // A printer whose transport this computer cannot use is shown with it, and saved with it.
    void aKeptTransportNotOfferedHere() {
        PrintersTill till;
        // With a mac the record is complete, so the form can be saved unchanged although this
        // computer has no use for the transport.
        till.keep({LocalPrinter{.id = u"bt"_s,
                                .name = u"Handheld"_s,
                                .transport = PrintTransport::bluetooth,
                                .mac = u"00:11:22:33:44:55"_s}});
        QmlHarness h({500, 800});
        QVERIFY(h.load(u"features/printing/PrintersScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.find(u"printer-row-bt"_s), 10'000);
        QVERIFY(h.click(u"printer-edit-bt"_s));
        QTRY_VERIFY(shown(h.find(u"printer-form-transport-bluetooth"_s)));
        QCOMPARE(printersText(h, u"printer-form-transport-bluetooth"_s), u"Bluetooth (not available here)"_s);
        // The kept transport is the checked one and network is not: the form must not replace a
        // choice it cannot offer with one it can.
        QVERIFY(h.find(u"printer-form-transport-bluetooth"_s)->property("checked").toBool());
        QVERIFY(!h.find(u"printer-form-transport-network"_s)->property("checked").toBool());
        QVERIFY(shown(h.find(u"printer-form-no-paired"_s)));
        QVERIFY(h.click(u"printer-form-save"_s));
        QTRY_VERIFY(!h.find(u"printer-form-save"_s));
        // Read once the form has closed. Had saving fallen back to a transport offered here, this
        // would differ.
        QCOMPARE(till.printers().printers().value(0).transport, PrintTransport::bluetooth);
        QML_VERIFY_CLEAN(h);
    }

    // The form scrolls with a mouse wheel over it, wherever the pointer rests (a field, a choice, a
    // gap), in a window too short to show it whole; also over the page the paid view opens, where
    // the form stands on another modal popup.
    void theFormScrollsWithTheWheel_data() {
        // An empty name stands for the scrolling area itself; otherwise the wheel turns over the
        // item named.
        QTest::addColumn<QString>("over");
        QTest::addColumn<bool>("asAPage");
        QTest::newRow("the form's middle") << QString() << false;
        QTest::newRow("the name field") << u"printer-form-name"_s << false;
        QTest::newRow("a choice") << u"printer-form-role-receipt"_s << false;
        QTest::newRow("the page over the window") << QString() << true;
    }
    void theFormScrollsWithTheWheel() {
        QFETCH(QString, over);
        QFETCH(bool, asAPage);
        PrintersTill till;
        QmlHarness h({800, 600});
        // Just one row opens the page, so the watch is made on demand. It is declared after the
        // harness and so goes first, while the window that the page stands on still exists.
        std::unique_ptr<TaskWatch<>> page;
        if (asAPage) {
            // A bare item as the root is enough here: openPrinters puts the page over it, and the
            // form then opens over that page.
            QVERIFY(h.loadSource("import QtQuick\nItem { anchors.fill: parent }\n"));
            page = std::make_unique<TaskWatch<>>(openPrinters(h.root()));
        } else {
            QVERIFY(h.load(u"features/printing/PrintersScreen.qml"_s));
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"printers-add"_s)), 10'000);
        QVERIFY(printersClick(h, u"printers-add"_s));
        QTRY_VERIFY(shown(h.find(u"printer-form-save"_s)));
        QQuickItem *scroll = h.findVisible(u"printer-form-scroll"_s);
        QVERIFY(scroll);
        // The content must be taller than its view, or there would be nothing to scroll and the
        // wheel could prove nothing. The starting position of 0 is checked for the same reason,
        // since the end asks for more than 0.
        QVERIFY(scroll->property("contentHeight").toReal() > scroll->height());
        QCOMPARE(scroll->property("contentY").toReal(), 0.0);
        QQuickItem *target = over.isEmpty() ? scroll : h.findVisible(over);
        QVERIFY(target);
        // The middle of the target in the window's coordinates, which is what a wheel event
        // carries. The next check makes sure that this point lies inside the visible part of the
        // form and not in a cut-off part below it.
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QVERIFY(scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height())).contains(at));
        // The angle is in eighths of a degree, and a common wheel step is 120, so -360 is three
        // steps. Negative turns the wheel towards the user, which moves the form down and makes
        // contentY grow. The empty pixel delta matches a plain mouse wheel.
        QWheelEvent wheel(at, h.view().mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                          QPointingDevice::primaryPointingDevice());
        // The event goes to the window and not to the form, so the window has to find the receiver
        // under the pointer itself. That is the part at stake when a field, or a second popup
        // below, could take the wheel.
        QGuiApplication::sendEvent(&h.view(), &wheel);
        QTRY_VERIFY(scroll->property("contentY").toReal() > 0);
        QVERIFY(!h.screenshot(u"printer-form-wheeled-800x600"_s).isEmpty());
        QML_VERIFY_CLEAN(h);
    }

    // The paid view's way in: the page covers the window, and Back ends it.
    void thePageOpensAndCloses() {
        PrintersTill till;
        QmlHarness h({1366, 768});
        QVERIFY(h.loadSource("import QtQuick\nItem { anchors.fill: parent }\n"));
        TaskWatch<> page(openPrinters(h.root()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"printers-screen"_s)), 10'000);
        // The task must still be running while the page is open. Without this check a task that
        // ended at once would also pass the wait after Back.
        QVERIFY(!page.isDone());
        QVERIFY(h.click(u"screen-scaffold-back"_s));
        QTRY_VERIFY_WITH_TIMEOUT(page.isDone(), 10'000);
        QML_VERIFY_CLEAN(h);
    }
};

// Loading QML, clicking and taking screenshots need a GUI application, so this uses the full main
// and not the guiless one.
QTEST_MAIN(TestPrintersScreen)
#include "tst_printers_screen.moc"
