// The open-drawer screen and sheet against the fake service: the amount field keeps only digits
// and points, "Start selling" opens the drawer online and, with the service down, on the till; an
// amount that is not a number is refused; a drawer already open (kept on the till or held by the
// service) is offered with "Carry on with this drawer"; a till that is not paired says so.

#include "core/app_state.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/open_shift_form.h"
#include "features/shifts/open_shift_sheet.h"
#include "screen_kit/notices/notice_tone.h"
#include "shift_till.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const QString screenFile = QStringLiteral("features/shifts/OpenShiftScreen.qml");

// The service has no drawer for this till and gives a new one the id 41.
void serviceWithoutDrawer(FakeService &service) {
    // A null `shift` leaves the screen with its amount field, while a filled one makes it offer
    // the drawer to carry on with.
    service.on("GET", QStringLiteral("shifts/current")).reply(200, {{"shift", nullptr}});
    service.on("POST", QStringLiteral("shifts/open")).reply(201, {{"data", {{"id", 41}}}});
}

// Nothing answers: every request is dropped.
void serviceDown(FakeService &service) {
    // The first pair carries its full type because the list's element type is taken from it; the
    // bare braces after it could not supply one.
    for (const auto &[method, path] : {std::pair<QByteArray, QString>{"GET", "shifts/current"},
                                       {"POST", "shifts/open"},
                                       {"POST", "shifts/close"}})
        service.on(method, path).drop();
    // The catch-all covers whatever else the till asks for, so no other route answers while the
    // drawer routes are silent.
    service.otherwise().drop();
}

// Types `typed` into the focused control of the window, one key at a time.
void typeKeys(QmlHarness &h, const QString &typed) {
    // Keys go to the window, so they land in whichever item has the focus at that moment.
    // `toLatin1` turns a character outside Latin-1 into 0, so this suits plain text only; an empty
    // text sends no key.
    for (const QChar c : typed)
        QTest::keyClick(&h.view(), c.toLatin1());
}

// A missing item gives a text such as "<no open-shift-error>", so the comparison fails and shows
// the name instead of crashing on a null item.
QString text(QmlHarness &h, const QString &name, const char *property = "text") {
    auto *item = h.find(name);
    return item ? item->property(property).toString() : QStringLiteral("<no %1>").arg(name);
}

bool shown(QmlHarness &h, const QString &name) { return h.findVisible(name) != nullptr; }

// Null when no form with that object name lies under the root. The tests use the result without
// checking it, so the screen must be loaded first and the name must stay in step with the QML.
OpenShiftForm *formOf(QmlHarness &h) {
    return h.root()->findChild<OpenShiftForm *>(QStringLiteral("open-shift-form"));
}

// This is the drawer held in memory by the registry. The tests compare it with
// `till.store().openShift(7)`, the stored one, because the two have to agree.
std::optional<LocalShift> currentDrawer(ShiftTill &till) {
    return till.registry->read(currentShiftProvider).state();
}

// The screen as the boot screen shows it, with Amina signed in.
bool loadScreen(QmlHarness &h, const QString &cashier = QStringLiteral("Amina")) {
    if (!h.load(screenFile)) return false;
    // The name is set after the load, so the form has to follow a change of the property: its
    // facts are expected to list the cashier soon afterwards.
    h.root()->setProperty("cashierName", cashier);
    return true;
}

void typeAmount(QmlHarness &h, const QString &typed) {
    auto *amount = h.find(QStringLiteral("open-shift-amount"));
    // Without the focus the keys would go elsewhere. The typed text is added to what the field
    // already holds; nothing is cleared first.
    amount->forceActiveFocus();
    typeKeys(h, typed);
}
} // namespace

// In the tests that show a screen, the service's answers are set before the QML is loaded, since a
// paired till asks for the current drawer as soon as the screen is up. The harness is declared
// after the till and is therefore destroyed first, so the till's registry and service outlive the
// screen that uses them.
class TestOpenShiftScreen : public QObject {
    Q_OBJECT
private slots:
    void amountFieldKeepsDigitsAndPoints() {
        ShiftTill till;
        serviceWithoutDrawer(till.service);
        QmlHarness h({1366, 768});
        QVERIFY(loadScreen(h));
        auto *amount = h.find(QStringLiteral("open-shift-amount"));
        // The field takes the focus by itself, though perhaps not at once; keys sent before that
        // would be lost.
        QTRY_VERIFY(amount->hasActiveFocus());
        // Letters, the comma, the space and the minus sign fall away: 1, 2, 3, the point and 5
        // remain, giving "123.5". The comma is dropped, not read as a decimal point.
        typeKeys(h, QStringLiteral("1a2,b3 .5-x"));
        QCOMPARE(amount->property("text").toString(), QStringLiteral("123.5"));
        // Pasted text is filtered the same way, at the cursor.
        QMetaObject::invokeMethod(amount, "selectAll");
        // The field's old text is selected, so the paste replaces "123.5" instead of adding to it.
        // "Rs 1,250.75 only" loses its words, spaces and comma and leaves "1250.75".
        QGuiApplication::clipboard()->setText(QStringLiteral("Rs 1,250.75 only"));
        QTest::keyClick(&h.view(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(amount->property("text").toString(), QStringLiteral("1250.75"));
        QCOMPARE(formOf(h)->amount(), QStringLiteral("1250.75"));
        QML_VERIFY_CLEAN(h);
    }

    // `stored` is the float expected both on the drawer and, when online, in the request. An empty
    // field counts as 0, "80." reads as 80, and 1234.567 is rounded to 1234.57. The rows also vary
    // the window size and the way of submitting.
    void startSellingOpensTheDrawer_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("online, 1366x768") << QSize(1366, 768) << true << false << "2500" << 2500.0;
        QTest::newRow("service down, Enter, 800x600") << QSize(800, 600) << false << true << "300" << 300.0;
        QTest::newRow("empty amount is nothing") << QSize(1366, 768) << true << false << "" << 0.0;
        QTest::newRow("cents are rounded") << QSize(1366, 768) << true << true << "1234.567" << 1234.57;
        QTest::newRow("a point at the end") << QSize(1366, 768) << false << false << "80." << 80.0;
    }
    void startSellingOpensTheDrawer() {
        QFETCH(QSize, window);
        QFETCH(bool, online);
        QFETCH(bool, byEnter);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        ShiftTill till;
        if (online)
            serviceWithoutDrawer(till.service);
        else
            serviceDown(till.service);
        QmlHarness h(window);
        QVERIFY(loadScreen(h));
        // The signal is matched by its name, because the root is held here as a general type that
        // has no C++ member for it.
        QSignalSpy opened(h.root(), SIGNAL(opened()));
        OpenShiftForm *form = formOf(h);
        QCOMPARE(form->subtitle(),
                 QStringLiteral("Front till · count what is in the till before the first sale."));
        QCOMPARE(form->facts(), (QVariantList{QVariantMap{{"label", "Till"}, {"value", "Front till"}},
                                              QVariantMap{{"label", "Branch"}, {"value", "Westlands"}},
                                              QVariantMap{{"label", "Cashier"}, {"value", "Amina"}}}));
        QCOMPARE(text(h, QStringLiteral("setup-submit-label")), QStringLiteral("Start selling"));
        // The screen's own question has to be out before anything is typed. The count is a lower
        // bound, so asking more than once does not fail the test.
        QTRY_VERIFY(till.service.count("GET", QStringLiteral("shifts/current")) >= 1);
        QVERIFY(
            h.screenshot(QStringLiteral("open-shift-screen-%1x%2").arg(window.width()).arg(window.height()))
                .size() > 0);

        typeAmount(h, typed);
        if (byEnter)
            QTest::keyClick(&h.view(), Qt::Key_Return);
        else
            QVERIFY(h.click(QStringLiteral("open-shift-submit")));
        QTRY_COMPARE(opened.count(), 1);
        const auto drawer = currentDrawer(till);
        QVERIFY(drawer);
        // The drawer in memory and the one read back from the store must be equal, so the opening
        // would survive the loss of the in-memory state.
        QCOMPARE(awaitTask(till.store().openShift(7)), drawer);
        QCOMPARE(drawer->openingFloat, stored);
        QCOMPARE(drawer->openedBy, std::optional<QString>(QStringLiteral("Amina")));
        QCOMPARE(drawer->terminalId, std::int64_t(7));
        QCOMPARE(drawer->branchId, std::int64_t(3));
        QCOMPARE(drawer->terminalName, QStringLiteral("Front till"));
        // With the service down the drawer is still opened, but it is marked as not synced and has
        // no service id. Online it takes the 41 from the reply.
        QCOMPARE(drawer->openSynced, online);
        QCOMPARE(drawer->serverId, online ? std::optional<std::int64_t>(41) : std::nullopt);
        if (online) {
            // The request must carry the amount already rounded and the same client uuid as the
            // stored drawer, which ties the two records together.
            const ReceivedRequest sent =
                till.service.requestsTo("POST", QStringLiteral("shifts/open")).constLast();
            QCOMPARE(sent.json["opening_float"].get<double>(), stored);
            QCOMPARE(QString::fromStdString(sent.json["client_uuid"].get<std::string>()), drawer->clientUuid);
        }
        QVERIFY(!form->busy());
        QVERIFY(!shown(h, QStringLiteral("open-shift-error")));
        QML_VERIFY_CLEAN(h);
    }

    void amountThatIsNotANumberIsRefused() {
        ShiftTill till;
        serviceWithoutDrawer(till.service);
        QmlHarness h({800, 600});
        QVERIFY(loadScreen(h));
        QSignalSpy opened(h.root(), SIGNAL(opened()));
        QTRY_COMPARE(till.service.count("GET", QStringLiteral("shifts/current")), 1);
        typeAmount(h, QStringLiteral("12.5.3"));
        // The field's filter lets a second point through, so the text reaches the form as typed
        // and is refused only on submitting.
        QCOMPARE(formOf(h)->amount(), QStringLiteral("12.5.3"));
        QVERIFY(h.click(QStringLiteral("open-shift-submit")));
        // Checked without waiting: the refusal is made on the till during the click, before any
        // request could go out.
        QVERIFY(shown(h, QStringLiteral("open-shift-error")));
        QCOMPARE(text(h, QStringLiteral("open-shift-error"), "message"),
                 QStringLiteral("Enter the amount as a number."));
        QCOMPARE(h.find(QStringLiteral("open-shift-error"))->property("tone").toInt(),
                 int(NoticeTones::Danger));
        QVERIFY(!formOf(h)->busy());
        QCOMPARE(opened.count(), 0);
        QCOMPARE(till.service.count("POST", QStringLiteral("shifts/open")), 0);
        QVERIFY(!awaitTask(till.store().openShift(7)));
        QVERIFY(!currentDrawer(till));
        QVERIFY(h.screenshot(QStringLiteral("open-shift-screen-error-800x600")).size() > 0);

        // Mended, it opens.
        h.find(QStringLiteral("open-shift-amount"))->forceActiveFocus();
        // From the end of "12.5.3", two backspaces remove "3" and then the second point, leaving
        // "12.5".
        QTest::keyClick(&h.view(), Qt::Key_End);
        QTest::keyClick(&h.view(), Qt::Key_Backspace);
        QTest::keyClick(&h.view(), Qt::Key_Backspace);
        QVERIFY(h.click(QStringLiteral("open-shift-submit")));
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(currentDrawer(till)->openingFloat, 12.5);
        QML_VERIFY_CLEAN(h);
    }

    // A float is an amount of the till like any other: finite and within its bound.
    void amountsTheFloatTakes_data() {
        // `amount` is compared only for rows that are taken; the 0.0 in refused rows is a filler.
        // Spaces around the number are ignored.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("amount");
        QTest::newRow("nothing is no float") << QStringLiteral("") << true << 0.0;
        QTest::newRow("digits and a point") << QStringLiteral(" 2500.75 ") << true << 2500.75;
        QTest::newRow("the largest amount") << QStringLiteral("1000000000000") << true << 1e12;
        // The bound itself is allowed and one more is not. A double holds both numbers exactly, so
        // rounding cannot blur this edge.
        QTest::newRow("past the largest amount") << QStringLiteral("1000000000001") << false << 0.0;
        // Four hundred nines lie beyond the range of a double, so this row covers a number that
        // cannot be read as a finite value.
        QTest::newRow("far past it") << QString(400, u'9') << false << 0.0;
        QTest::newRow("two points") << QStringLiteral("12.5.3") << false << 0.0;
    }
    void amountsTheFloatTakes() {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(double, amount);
        // An empty optional means refused, which keeps a bad amount apart from an empty field,
        // whose amount is a real 0.
        const std::optional<double> read = OpenShiftForm::amountOf(typed);
        QCOMPARE(read.has_value(), taken);
        if (taken) QCOMPARE(*read, amount);
    }

    void openDrawerIsOfferedToCarryOn_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("heldByService");
        QTest::newRow("held by the service, 1366x768") << QSize(1366, 768) << true;
        QTest::newRow("kept on the till, service down, 800x600") << QSize(800, 600) << false;
    }
    void openDrawerIsOfferedToCarryOn() {
        QFETCH(QSize, window);
        QFETCH(bool, heldByService);
        ShiftTill till;
        std::optional<LocalShift> kept;
        if (heldByService) {
            // The float comes as the text "2500" here, not as a number, and must still be read as
            // 2500.0 once the drawer is adopted.
            till.service.on("GET", QStringLiteral("shifts/current"))
                .reply(200, {{"shift",
                              {{"id", 55},
                               {"opening_float", "2500"},
                               {"opened_at", "2024-03-05T09:07:00Z"},
                               {"opened_by", "Bilal"}}}});
        } else {
            serviceDown(till.service);
            // The service is already down, so this opening stays on the till alone. It is made
            // without a cashier's name, which is why the expected message below has no "by" part.
            kept = awaitTask(till.registry->read(shiftServiceProvider)
                                 .open(3, std::nullopt, 7, QStringLiteral("Front till"), 1500));
        }
        till.service.clearLog();
        QmlHarness h(window);
        QVERIFY(loadScreen(h));
        QSignalSpy opened(h.root(), SIGNAL(opened()));
        QTRY_VERIFY(shown(h, QStringLiteral("open-shift-found")));
        QVERIFY(!shown(h, QStringLiteral("open-shift-amount")));
        QVERIFY(!shown(h, QStringLiteral("open-shift-submit")));
        QVERIFY(shown(h, QStringLiteral("open-shift-carry-on")));

        // The expected time is worked out in the local zone of the machine running the test. 09:07
        // UTC on 5 March reads "5/3 12:07" at UTC+3, for example, so no fixed text would hold
        // everywhere.
        const QString opening =
            heldByService ? QStringLiteral("2024-03-05T09:07:00Z") : toIsoUtcText(kept->openedAt.instant());
        const QString when = QDateTime::fromString(opening, Qt::ISODateWithMs)
                                 .toLocalTime()
                                 .toString(QStringLiteral("d/M HH:mm"));
        const QString expected =
            heldByService
                ? QStringLiteral("A drawer is already open on this till — opened %1 by Bilal with Rs "
                                 "2,500.00. Carry on with it; count and close it when the shift ends.")
                      .arg(when)
                : QStringLiteral("A drawer is already open on this till — opened %1 with Rs 1,500.00. Carry "
                                 "on with it; count and close it when the shift ends.")
                      .arg(when);
        QCOMPARE(text(h, QStringLiteral("open-shift-found"), "message"), expected);
        QCOMPARE(h.find(QStringLiteral("open-shift-found"))->property("tone").toInt(),
                 int(NoticeTones::Warning));
        QVERIFY(
            h.screenshot(QStringLiteral("open-shift-found-%1x%2").arg(window.width()).arg(window.height()))
                .size() > 0);

        // The count is taken once the drawer has been found, so the requests that found it are not
        // blamed on the click.
        const qsizetype requestsBefore = till.service.requests().size();
        QVERIFY(h.click(QStringLiteral("open-shift-carry-on")));
        QCOMPARE(opened.count(), 1);
        const auto drawer = currentDrawer(till);
        QVERIFY(drawer);
        if (heldByService) {
            QCOMPARE(drawer->serverId, std::optional<std::int64_t>(55));
            QCOMPARE(drawer->openingFloat, 2500.0);
        } else {
            // The same client uuid shows that the kept drawer was carried on with and not replaced
            // by a new one.
            QCOMPARE(drawer->clientUuid, kept->clientUuid);
        }
        // Carrying on sends nothing.
        QCOMPARE(till.service.requests().size(), requestsBefore);
        QML_VERIFY_CLEAN(h);
    }

    void tillThatIsNotPairedSaysSo() {
        ShiftTill till(false);
        serviceWithoutDrawer(till.service);
        QmlHarness h({1366, 768});
        QVERIFY(loadScreen(h, QString()));
        QSignalSpy opened(h.root(), SIGNAL(opened()));
        OpenShiftForm *form = formOf(h);
        QCOMPARE(form->subtitle(), QStringLiteral("Count what is in the till before the first sale."));
        QCOMPARE(form->facts(), QVariantList());
        typeAmount(h, QStringLiteral("100"));
        // The amount of 100 is valid, so the refusal can only come from the missing pairing.
        QVERIFY(h.click(QStringLiteral("open-shift-submit")));
        QVERIFY(shown(h, QStringLiteral("open-shift-error")));
        QCOMPARE(text(h, QStringLiteral("open-shift-error"), "message"),
                 QStringLiteral("This device is not paired to a till yet."));
        QCOMPARE(opened.count(), 0);
        // Not even the question about a current drawer is sent, although the service stands ready
        // to answer it.
        QCOMPARE(till.service.count("GET", QStringLiteral("shifts/current")), 0);
        QCOMPARE(till.service.count("POST", QStringLiteral("shifts/open")), 0);
        QML_VERIFY_CLEAN(h);
    }

    void sheetOpensTheDrawerAndCloses() {
        ShiftTill till;
        serviceWithoutDrawer(till.service);
        // The sheet is given no cashier by its caller, so the name on the drawer has to come from
        // this provider.
        till.registry->set(cashierNameProvider, std::optional<QString>(QStringLiteral("Chidi")));
        QmlHarness h({1366, 768});
        QVERIFY(h.loadSource("import QtQuick\nRectangle { color: \"#dde3ea\" }\n"));
        // The task lasts as long as the sheet is in use: it is still pending after the amount is
        // typed and ends once the drawer is open.
        TaskWatch<> sheet(openOpenShiftSheet(h.root()));
        QTRY_VERIFY(shown(h, QStringLiteral("open-shift-amount")));
        QCOMPARE(text(h, QStringLiteral("sheet-header-title")),
                 QStringLiteral("Open the drawer · Front till"));
        QTRY_VERIFY(h.find(QStringLiteral("open-shift-amount"))->hasActiveFocus());
        QTRY_COMPARE(till.service.count("GET", QStringLiteral("shifts/current")), 1);
        typeKeys(h, QStringLiteral("750"));
        QVERIFY(h.screenshot(QStringLiteral("open-shift-sheet-1366x768")).size() > 0);
        QVERIFY(!sheet.isDone());

        QVERIFY(h.click(QStringLiteral("open-shift-submit")));
        QTRY_VERIFY(sheet.isDone());
        QVERIFY(sheet.succeeded());
        const auto drawer = currentDrawer(till);
        QVERIFY(drawer);
        QCOMPARE(drawer->openingFloat, 750.0);
        QCOMPARE(drawer->openedBy, std::optional<QString>(QStringLiteral("Chidi")));
        // The task may end before the sheet has left the window, so its going is waited for
        // separately.
        QTRY_VERIFY(!shown(h, QStringLiteral("open-shift-amount")));
        QML_VERIFY_CLEAN(h);
    }

    void sheetClosesWithItsCross() {
        ShiftTill till(false);
        QmlHarness h({1366, 768});
        QVERIFY(h.loadSource("import QtQuick\nItem {}\n"));
        TaskWatch<> opened(openOpenShiftSheet(h.root()));
        QTRY_VERIFY(shown(h, QStringLiteral("sheet-header-close")));
        // A `QPointer` turns null when its object is destroyed, which lets the test tell a sheet
        // that is deleted from one that is merely hidden.
        QPointer<QObject> sheet =
            h.view().contentItem()->findChild<QObject *>(QStringLiteral("open-shift-sheet"));
        QVERIFY(sheet);
        QCOMPARE(text(h, QStringLiteral("sheet-header-title")), QStringLiteral("Open the drawer"));
        QVERIFY(h.click(QStringLiteral("sheet-header-close")));
        // Closed, the sheet is let go of.
        QTRY_VERIFY(!sheet);
        // Dismissing the sheet also ends the task, so a caller waiting on it is not left hanging,
        // and no drawer has been opened.
        QVERIFY(opened.isDone());
        QVERIFY(!currentDrawer(till));
        QML_VERIFY_CLEAN(h);
    }
};

// The main function creates the GUI application that the windows and the clipboard need. The moc
// file is included after it because the `Q_OBJECT` class is declared in this source file and not
// in a header.
QTEST_MAIN(TestOpenShiftScreen)
#include "tst_open_shift_screen.moc"
