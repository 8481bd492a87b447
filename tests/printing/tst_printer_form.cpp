// The printer form's logic without its sheet: the starting values for a new printer, one of the
// till's and a branch suggestion, the default switch as the role changes, the print system's
// printers listed and preselected, what is saved (the id, the name, the port, what a changed
// transport keeps), and the address, port and transport rules the form keeps to.

#include "features/printing/printer_form_controller.h"
#include "platform/spooler_texts.h"
#include "support/fake_spooler.h"
#include "support/manual_clock.h"
#include "support/metatypes.h"
#include "support/view_values.h"
#include "support/wide_ids.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

LocalPrinter formPrinter(const QString &id, PrinterRole role, bool isDefault = true) {
    return {.id = id,
            .name = u"Printer "_s + id,
            .role = role,
            .transport = PrintTransport::network,
            .host = u"10.0.0.9"_s,
            .isDefault = isDefault};
}

// A form over a fake print system, its search for printers ended.
struct FormGround {
    // Shared between this struct and the form. The form is declared last, so it is destroyed
    // first, while the print system and the clock it was built with still stand.
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    // A fixed moment, given in microseconds, which makes the id of a newly added printer
    // predictable: it is built from these digits.
    ManualClock clock{UtcTime::fromMicroseconds(1'700'000'000'123'456)};
    std::unique_ptr<PrinterFormController> form;

    // Leaves a form whose printer list has arrived, so a test can read the picked printer and the
    // completeness at once. A search that never ends stops the whole run through qFatal; a failed
    // check here would only leave the constructor and let the test go on with a half-ready form.
    explicit FormGround(PrinterFormInputs inputs, QStringList queues = {},
                        std::optional<QString> defaultQueue = std::nullopt) {
        // The fake is filled before the form exists, so the form meets the full list however early
        // it starts its search.
        for (const auto &name : queues)
            spooler->add(name);
        // The default is set apart from the list and need not be in it; the row with the default
        // "Gone" relies on that.
        spooler->setDefault(std::move(defaultQueue));
        form = std::make_unique<PrinterFormController>(std::move(inputs), spooler, clock);
        // The wait keeps processing events, which lets a search that reports back through the
        // event loop finish.
        if (!QTest::qWaitFor([&] { return form->discovered(); }, patient(10'000)))
            qFatal("the form found no printers");
    }

    // Presses save and hands back what came of it. The result is empty when the form refused to
    // save, so callers check it before reading fields.
    std::optional<LocalPrinter> saved() {
        form->save();
        return form->result();
    }
};

} // namespace

// Qt Test pairs a slot named x_data with the slot x and runs x once for each row. The tests build
// their own forms, so no row sees what another one typed or picked.
class TestPrinterForm : public QObject {
    Q_OBJECT
private slots:
    void startingValues() {
        // A new printer on a till without printers.
        FormGround fresh({});
        const auto &start = fresh.form->state();
        QCOMPARE(fresh.form->title(), u"Add a printer"_s);
        QCOMPARE(start.name, QString());
        QCOMPARE(start.host, QString());
        // The form keeps the port as text, as it is typed; it becomes a number only in the saved
        // printer.
        QCOMPARE(start.port, u"9100"_s);
        QCOMPARE(start.role, PrinterRole::receipt);
        // The print system is the starting transport, which is why the tests about addresses and
        // ports switch to "network" before they type anything.
        QCOMPARE(start.transport, PrintTransport::usb);
        QCOMPARE(start.paper, u"80mm"_s);
        QCOMPARE(start.copies, 1);
        QVERIFY(start.cut);
        QVERIFY(!start.drawer);
        QVERIFY(start.isNew);
        // On because the till has no receipt printer that could already be the default one.
        QVERIFY(start.isDefault);
        // The fake print system is empty here, so there is nothing to preselect.
        QCOMPARE(start.queue, std::nullopt);

        // One of the till's printers starts as it is stored.
        LocalPrinter kept{.id = u"p1"_s,
                          .name = u"Bar"_s,
                          .role = PrinterRole::kitchen,
                          .transport = PrintTransport::network,
                          .paper = u"58mm"_s,
                          .host = u"10.0.0.4"_s,
                          .port = 9101,
                          .copies = 2,
                          .cutPaper = false,
                          .openDrawer = true,
                          .isDefault = false,
                          .serverPrinterId = 4};
        // The printer is also among the till's printers, and that makes this an edit: a suggestion
        // found only in the branch's list opens as new. No branch printers are given, yet the link
        // to server printer 4 must come through the save, as the closing comparison takes in the
        // whole printer.
        FormGround edit({.printer = kept, .tillPrinters = {kept}});
        const auto &given = edit.form->state();
        QCOMPARE(edit.form->title(), u"Edit printer"_s);
        QVERIFY(!given.isNew);
        QCOMPARE(given.name, u"Bar"_s);
        QCOMPARE(given.host, u"10.0.0.4"_s);
        QCOMPARE(given.port, u"9101"_s);
        QCOMPARE(given.copies, 2);
        QVERIFY(!given.isDefault);
        // Saved unchanged, id and all.
        QCOMPARE(edit.saved(), std::optional(kept));
    }

    // Whether the default switch starts on, and whether a pick of role moves it.
    void theDefaultSwitch_data() {
        // The order of the columns is the order of the values in each row, and their names and
        // types must match the QFETCH lines of the test.
        QTest::addColumn<std::optional<LocalPrinter>>("given");
        QTest::addColumn<QList<LocalPrinter>>("till");
        QTest::addColumn<bool>("startsOn");
        QTest::addColumn<bool>("onAfterKitchen");
        const LocalPrinter receipt = formPrinter(u"r1"_s, PrinterRole::receipt);
        const LocalPrinter otherReceipt = formPrinter(u"r2"_s, PrinterRole::receipt, false);
        const LocalPrinter kitchen = formPrinter(u"k1"_s, PrinterRole::kitchen);
        // A new form starts as a receipt printer, and r1 already is the default one, so the switch
        // is off. Picking the kitchen role turns it on, since no kitchen printer stands in the
        // way.
        QTest::newRow("new, till has a receipt printer")
            << std::optional<LocalPrinter>() << QList{receipt} << false << true;
        // With k1 in the till as well, both roles have their default, so the switch stays off
        // through the change.
        QTest::newRow("new, till has receipt and kitchen printers")
            << std::optional<LocalPrinter>() << QList{receipt, kitchen} << false << false;
        QTest::newRow("new, till has none")
            << std::optional<LocalPrinter>() << QList<LocalPrinter>() << true << true;
        // The till's default receipt printer beside a second one: its own mark, whatever the role.
        QTest::newRow("editing the default receipt printer")
            << std::optional(receipt) << QList{receipt, otherReceipt} << true << true;
        // r2 stays unmarked even for the kitchen role, where the till has no printer: only a new
        // printer has its switch worked out again from the role.
        QTest::newRow("editing a printer that is not the default")
            << std::optional(otherReceipt) << QList{receipt, otherReceipt} << false << false;
    }
    void theDefaultSwitch() {
        QFETCH(std::optional<LocalPrinter>, given);
        QFETCH(QList<LocalPrinter>, till);
        QFETCH(bool, startsOn);
        QFETCH(bool, onAfterKitchen);
        FormGround ground({.printer = given, .tillPrinters = till});
        QCOMPARE(ground.form->isDefault(), startsOn);
        // The role arrives as its text form. For a new printer this call compares the till's
        // printers with the new role; for an edited one the stored mark stands.
        ground.form->setRole(u"kitchen"_s);
        QCOMPARE(ground.form->isDefault(), onAfterKitchen);
        QCOMPARE(ground.form->defaultLabel(), u"Use this for kitchens"_s);
    }

    // The print system's printers: the default first and, for a printer without one, preselected.
    void thePrintSystemsPrinters_data() {
        QTest::addColumn<QStringList>("queues");
        QTest::addColumn<std::optional<QString>>("defaultQueue");
        QTest::addColumn<std::optional<QString>>("storedQueue");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("picked");
        // Front is added second but expected first in the rows where it is the default, which
        // shows that the form moves the default to the top.
        const QStringList three{u"Kitchen"_s, u"Front"_s, u"Office"_s};
        QTest::newRow("default and two others")
            << three << std::optional(u"Front"_s) << std::optional<QString>()
            << QStringList{u"Front"_s, u"Kitchen"_s, u"Office"_s} << u"Front"_s;
        // A lone printer is picked without being the default, but only if the print system names
        // no default. The same single printer beside the default "Gone" is left unpicked.
        QTest::newRow("exactly one, no default")
            << QStringList{u"Front"_s} << std::optional<QString>() << std::optional<QString>()
            << QStringList{u"Front"_s} << u"Front"_s;
        // Neither a default nor a lone printer, so the form picks nothing and the user has to
        // choose.
        QTest::newRow("two, no default")
            << QStringList{u"Front"_s, u"Office"_s} << std::optional<QString>() << std::optional<QString>()
            << QStringList{u"Front"_s, u"Office"_s} << QString();
        // The stored choice, Office, wins over the default, Front. The default still decides the
        // order of the list.
        QTest::newRow("a stored printer name stays")
            << three << std::optional(u"Front"_s) << std::optional(u"Office"_s)
            << QStringList{u"Front"_s, u"Kitchen"_s, u"Office"_s} << u"Office"_s;
        // Nothing the form could show as picked.
        QTest::newRow("a default that is not listed")
            << QStringList{u"Front"_s} << std::optional(u"Gone"_s) << std::optional<QString>()
            << QStringList{u"Front"_s} << QString();
        QTest::newRow("none installed") << QStringList() << std::optional<QString>()
                                        << std::optional<QString>() << QStringList() << QString();
    }
    void thePrintSystemsPrinters() {
        QFETCH(QStringList, queues);
        QFETCH(std::optional<QString>, defaultQueue);
        QFETCH(std::optional<QString>, storedQueue);
        QFETCH(QStringList, listed);
        QFETCH(QString, picked);
        // Left empty, this opens a new printer, which starts on "usb". So in those rows, too,
        // whether the form is complete hangs on the picked printer name alone.
        std::optional<LocalPrinter> given;
        if (storedQueue)
            given = LocalPrinter{.id = u"p1"_s, .transport = PrintTransport::usb, .queue = storedQueue};
        FormGround ground({.printer = given}, queues, defaultQueue);
        QCOMPARE(ground.form->queues(), listed);
        QCOMPARE(ground.form->queue(), picked);
        // A "usb" printer can be saved only with a printer name.
        QCOMPARE(ground.form->complete(), !picked.isEmpty());
    }

    // A branch printer opened from the screen is new, keeps the service's id and its link.
    // The print system here is the computer's own (CUPS): its sentences speak of this computer, as
    // the form's do.
    void thePrintSystemsWords_data() {
        // The texts come from static or free functions, so no form is built. The sentences are
        // compared word for word: a change of wording has to be made here as well.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the form's printers")
            << PrinterFormController::queueTitle() << u"Which printer of this computer"_s;
        QTest::newRow("none installed")
            << PrinterFormController::noQueueNotice()
            << u"This computer has no printer installed yet. Install it in this computer's printer settings, "
               "with the maker's own driver or as a raw printer, then come back — installing a printer is "
               "the print system's job, not the till's."_s;
        QTest::newRow("a row without a printer")
            << spooler_texts::noPrinterName()
            << u"This row does not say which printer of this computer to use yet — pick one under Printers."_s;
        QTest::newRow("a page that would not start")
            << spooler_texts::pageWouldNotStart() << u"The print system would not start the page."_s;
    }
    void thePrintSystemsWords() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void aSuggestionKeepsItsServerId() {
        // The default mark is off in the suggestion on purpose: the form works the mark out from
        // the till's own printers, and the saved printer ends up with it on.
        LocalPrinter suggestion = formPrinter(u"server-12"_s, PrinterRole::kitchen, false);
        suggestion.serverPrinterId = 12;
        LocalPrinter otherKitchen = formPrinter(u"server-13"_s, PrinterRole::kitchen, false);
        otherKitchen.serverPrinterId = 13;
        const LocalPrinter receipt = formPrinter(u"r1"_s, PrinterRole::receipt);
        // The suggestion is in the branch's list but not in the till's, which makes the form treat
        // it as a new printer although it already has an id.
        FormGround ground({.printer = suggestion,
                           .tillPrinters = {receipt},
                           .branchPrinters = {receipt, suggestion, otherKitchen}});
        QVERIFY(ground.form->state().isNew);
        // The till has no kitchen printer yet.
        QVERIFY(ground.form->isDefault());
        QVERIFY(ground.form->kitchenSection());
        QCOMPARE(ground.form->serverPrinterIdValue(), 12);
        const QVariantList choices = ground.form->kitchenChoices();
        // "None of them" plus the two kitchen printers, 12 and 13. The receipt printer in the
        // branch's list is left out.
        QCOMPARE(choices.size(), 3);
        QCOMPARE(choices[0].toMap()[u"title"_s].toString(), u"None of them"_s);
        QCOMPARE(choices[1].toMap()[u"value"_s].toLongLong(), 12);
        QCOMPARE(choices[1].toMap()[u"subtitle"_s].toString(), u"Network (LAN) \u00b7 10.0.0.9:9100"_s);

        const auto saved = ground.saved();
        QVERIFY(saved);
        // A new printer that brings an id keeps it; only one without an id gets one made from the
        // clock.
        QCOMPARE(saved->id, u"server-12"_s);
        QCOMPARE(saved->serverPrinterId, 12);
        QCOMPARE(saved->host, u"10.0.0.9"_s);
        QVERIFY(saved->isDefault);
    }

    // The panel's kitchen printers show only for a kitchen printer, and only when the branch has one.
    void theKitchenSection() {
        const LocalPrinter branchReceipt = formPrinter(u"server-1"_s, PrinterRole::receipt);
        // The role alone is not enough: the branch has just a receipt printer, so the section
        // stays hidden after the switch to kitchen.
        FormGround noKitchens({.branchPrinters = {branchReceipt}});
        noKitchens.form->setRole(u"kitchen"_s);
        QVERIFY(!noKitchens.form->kitchenSection());

        LocalPrinter branchKitchen = formPrinter(u"server-2"_s, PrinterRole::kitchen);
        branchKitchen.serverPrinterId = 2;
        FormGround ground({.branchPrinters = {branchReceipt, branchKitchen}});
        // Now the branch has a kitchen printer, but the new form still has the receipt role, so
        // the other condition is missing.
        QVERIFY(!ground.form->kitchenSection());
        ground.form->setRole(u"kitchen"_s);
        QVERIFY(ground.form->kitchenSection());
        ground.form->pickServerPrinter(u"2"_s);
        QCOMPARE(ground.form->state().serverPrinterId, 2);
        // "0" is the text for no link. It clears the 2 picked before, leaving an empty value and
        // not a link to a printer 0.
        ground.form->pickServerPrinter(u"0"_s);
        QCOMPARE(ground.form->state().serverPrinterId, std::nullopt);
    }

    // A kitchen printer id no JS number holds, as the choice holds it and hands it back, is kept
    // whole, not taken for the printer beside it; a text that is no id changes nothing.
    void wideKitchenIdsComeBackWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideKitchenIdsComeBackWhole() {
        QFETCH(qint64, id);
        LocalPrinter ours = formPrinter(u"server-a"_s, PrinterRole::kitchen);
        ours.serverPrinterId = id;
        LocalPrinter beside = formPrinter(u"server-b"_s, PrinterRole::kitchen);
        // The neighbour one below is what a rounded id could hit. A JS number, for example, turns
        // 9007199254740993 into 9007199254740992, which would silently link the wrong printer.
        beside.serverPrinterId = id - 1;
        FormGround ground({.branchPrinters = {ours, beside}});
        ground.form->setRole(u"kitchen"_s);
        QVariant held;
        // The choice is found by its title, since its value is the very thing under test.
        for (const QVariant &choice : ground.form->kitchenChoices())
            if (choice.toMap()[u"title"_s] == ours.name) held = asViewHolds(choice.toMap()[u"value"_s]);
        // The method is named in a string, so the compiler does not notice a rename; the same goes
        // for the property read below.
        QVERIFY(callAsView(ground.form.get(), "pickServerPrinter", {held}));
        QCOMPARE(ground.form->state().serverPrinterId, id);
        QCOMPARE(asViewHolds(ground.form->property("serverPrinterId")), held);
        // The id picked above is still in place, so a garbage text that cleared the link, as "0"
        // does, would show here.
        for (const QString &garbage : wide_ids::garbage) {
            ground.form->pickServerPrinter(garbage);
            QCOMPARE(ground.form->state().serverPrinterId, id);
        }
    }

    // Going from the print system to the network keeps the printer name for a way back.
    void usbToNetworkKeepsThePrinterName() {
        LocalPrinter usb{.id = u"p1"_s, .transport = PrintTransport::usb, .queue = u"Front"_s};
        FormGround ground({.printer = usb, .tillPrinters = {usb}}, {u"Front"_s});
        ground.form->setTransport(u"network"_s);
        // The stored printer has no address. Its printer name made it complete for "usb" but does
        // not count for the network.
        QVERIFY(!ground.form->complete());
        // The blanks around the address are accepted while typing and gone from the saved printer.
        ground.form->setHost(u" 192.168.1.50 "_s);
        const auto saved = ground.saved();
        QVERIFY(saved);
        QCOMPARE(saved->transport, PrintTransport::network);
        QCOMPARE(saved->host, u"192.168.1.50"_s);
        QCOMPARE(saved->queue, u"Front"_s);
    }

    // Covers what the form fills in by itself when the user gives only a transport and an address.
    void aNewPrintersIdAndName() {
        FormGround ground({});
        ground.form->setTransport(u"network"_s);
        ground.form->setHost(u"10.0.0.5"_s);
        // A name of blanks counts as none, so the saved printer gets the fallback "Printer".
        ground.form->setName(u"   "_s);
        const auto saved = ground.saved();
        QVERIFY(saved);
        // The letter p followed by the clock's microseconds, 1700000000123456.
        QCOMPARE(saved->id, u"p1700000000123456"_s);
        QCOMPARE(saved->name, u"Printer"_s);
        QCOMPARE(saved->mac, std::nullopt);
        QCOMPARE(saved->serverPrinterId, std::nullopt);
    }

    // Only a bare host name or IP literal is an address; the rest keeps "Save printer" off.
    void theAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("complete");
        QTest::newRow("IPv4") << u"192.168.1.50"_s << true;
        QTest::newRow("IPv4 with blanks") << u"  10.0.0.7 "_s << true;
        QTest::newRow("IPv6") << u"fe80::1"_s << true;
        QTest::newRow("host name") << u"kitchen-printer.local"_s << true;
        QTest::newRow("single label") << u"printer1"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << u"   "_s << false;
        QTest::newRow("scheme") << u"http://192.168.1.50"_s << false;
        QTest::newRow("path") << u"192.168.1.50/print"_s << false;
        QTest::newRow("port typed in") << u"192.168.1.50:9100"_s << false;
        // Four numeric labels would pass as a host name by their characters, so dotted numbers
        // have to be judged as an IPv4 address, where 300 is above 255.
        QTest::newRow("octet out of range") << u"192.168.1.300"_s << false;
        // Only the blanks at the ends are dropped; one inside makes the address invalid.
        QTest::newRow("blank inside") << u"192.168. 1.50"_s << false;
        QTest::newRow("label starting with a hyphen") << u"-printer.local"_s << false;
        QTest::newRow("empty label") << u"printer..local"_s << false;
        QTest::newRow("user part") << u"admin@10.0.0.1"_s << false;
    }
    void theAddress() {
        QFETCH(QString, typed);
        QFETCH(bool, complete);
        FormGround ground({});
        ground.form->setTransport(u"network"_s);
        ground.form->setHost(typed);
        QCOMPARE(ground.form->complete(), complete);
        QCOMPARE(ground.form->hostProblem().isEmpty(), complete || typed.trimmed().isEmpty());
        // Saving is tried in the refused rows too, to show that save itself turns an incomplete
        // form down and does not rely on a disabled button.
        ground.form->save();
        QCOMPARE(ground.form->result().has_value(), complete);
    }

    // A port outside 1 to 65535 is saved as 9100, as text that is no number is.
    void thePort_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("port");
        QTest::newRow("usual") << u"9100"_s << qint64(9100);
        QTest::newRow("another") << u" 515 "_s << qint64(515);
        QTest::newRow("highest") << u"65535"_s << qint64(65535);
        QTest::newRow("lowest") << u"1"_s << qint64(1);
        QTest::newRow("zero") << u"0"_s << qint64(9100);
        QTest::newRow("too high") << u"65536"_s << qint64(9100);
        // Too large for 32 bits as well; the outcome is the same 9100 as for a number just past
        // the range.
        QTest::newRow("far too high") << u"99999999999"_s << qint64(9100);
        QTest::newRow("negative") << u"-1"_s << qint64(9100);
        QTest::newRow("not a number") << u"abc"_s << qint64(9100);
        QTest::newRow("empty") << QString() << qint64(9100);
    }
    void thePort() {
        QFETCH(QString, typed);
        QFETCH(qint64, port);
        FormGround ground({});
        ground.form->setTransport(u"network"_s);
        ground.form->setHost(u"10.0.0.5"_s);
        ground.form->setPort(typed);
        const auto saved = ground.saved();
        // A bad port does not hold up the save the way a bad address does: the form is complete
        // and the port is replaced.
        QVERIFY(saved);
        QCOMPARE(saved->port, port);
    }

    // The ways offered here, and a kept way this computer cannot use shown as chosen, marked so.
    void theTransportChoices_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("labels");
        // This label is read from PrintTransport, so the rows follow it if it changes, while the
        // other labels are spelled out.
        const QString usb = PrintTransport(PrintTransport::usb).label();
        QTest::newRow("usb") << u"usb"_s << QStringList{usb, u"Network (LAN)"_s};
        QTest::newRow("network") << u"network"_s << QStringList{usb, u"Network (LAN)"_s};
        // The third entry is there only because the printer already uses that transport. The "usb"
        // and "network" rows list just the two that can be used here.
        QTest::newRow("bluetooth") << u"bluetooth"_s
                                   << QStringList{usb, u"Network (LAN)"_s,
                                                  u"Bluetooth (not available here)"_s};
        QTest::newRow("sunmi built-in")
            << u"sunmi_inner"_s
            << QStringList{usb, u"Network (LAN)"_s, u"Sunmi built-in (not available here)"_s};
    }
    void theTransportChoices() {
        QFETCH(QString, stored);
        QFETCH(QStringList, labels);
        // Address, MAC and printer name are all filled in, so the one printer can be saved with
        // each of the four transports.
        LocalPrinter kept{.id = u"p1"_s,
                          .transport = PrintTransport::from(stored),
                          .host = u"10.0.0.9"_s,
                          .mac = u"AA:BB"_s,
                          .queue = u"Front"_s};
        // The fake print system lists no printers, yet the "usb" row saves: a stored printer name
        // counts even when it is not in the list.
        FormGround ground({.printer = kept, .tillPrinters = {kept}});
        QStringList shown;
        for (const auto &choice : ground.form->transportChoices())
            shown.append(choice.toMap()[u"label"_s].toString());
        QCOMPARE(shown, labels);
        QCOMPARE(ground.form->transport(), stored);
        const auto saved = ground.saved();
        QVERIFY(saved);
        // A transport this computer cannot use is written back as it was; opening and saving the
        // form does not move the printer to another one.
        QCOMPARE(saved->transport.wire(), stored);
    }

    // Closing without "Save printer" gives no printer; an incomplete form cannot be saved.
    void closingWithoutSaving() {
        // A new form on "usb" with no printer to pick is incomplete, which is what makes the save
        // below fail.
        FormGround ground({});
        QSignalSpy closing(ground.form.get(), &PrinterFormController::closeRequested);
        ground.form->save();
        // A refused save leaves the form open: it asks for no close, so the user can go on filling
        // it in.
        QCOMPARE(closing.count(), 0);
        ground.form->cancel();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(ground.form->result(), std::nullopt);
    }
};

// Sets up the Qt application whose event loop the wait in FormGround needs. The test class is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestPrinterForm)
#include "tst_printer_form.moc"
