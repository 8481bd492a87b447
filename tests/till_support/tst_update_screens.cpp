// The update screens on the fake service: the banner's one action by the rules (update here,
// download, how), "Not now", the required screen in place of the till, the details with the link
// to copy, and the self-update dialog from download to the checked file handed over, or stopped.
// Screenshots of the banner, the required screen and the dialogs.

#include "domain/cart_controller.h"
#include "features/support/app_update_controller.h"
#include "features/support/self_update_dialog_controller.h"
#include "features/support/self_updater.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "till_support/installer_server.h"
#include "till_support/recording_launcher.h"
#include "till_support/support_timers_bench.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// The till screen's part of it: the banner over the page, the required screen over everything.
const QByteArray tillPart = R"(
import QtQuick
import Tavrilo
Item {
    width: 1000
    height: 640
    AppUpdateController { id: updates }
    UpdateBanner { width: parent.width; height: implicitHeight; controller: updates }
    Loader {
        anchors.fill: parent
        active: updates.requiresUpdate
        sourceComponent: UpdateRequiredScreen { controller: updates }
    }
}
)";

// A till whose installer launcher and self-updater are replaced in the constructor, before a test
// loads any QML, so the update dialog can only hand a file to the recorder. Tests call answer()
// first and load the screen after it, because loading is what sends the first version question.
struct UpdateTill : FakeServiceTill {
    QTemporaryDir folder;
    // Borrowed: the registry owns the launcher after the constructor, so this pointer is good only
    // as long as the registry keeps it.
    RecordingLauncher *launcher = nullptr;

    UpdateTill() {
        auto recording = std::make_unique<RecordingLauncher>();
        // Taken before the move below, which leaves `recording` null.
        launcher = recording.get();
        // The type is spelled out because the pointer is to the derived recorder while the
        // provider is keyed by the interface.
        registry->put<InstallerLauncher>(installerLauncherProvider, std::move(recording));
        // The updater gets the same recorder the tests inspect, and downloads into the temporary
        // folder, which is removed with the fixture.
        registry->put(selfUpdaterProvider, std::make_unique<SelfUpdater>(*launcher, false, folder.path()));
    }
    // Wraps the facts in the "data" envelope. A later call takes over from the earlier one, but
    // the till sees the new answer only when it asks again.
    void answer(const Json &data) { service.on("GET", u"app/version"_s).reply(200, {{"data", data}}); }
};

// Looks among visible items only. A hidden or absent item reads as "<hidden>", which equals no
// expected text, so a QTRY_COMPARE keeps polling until the item shows instead of dereferencing
// null.
QString updateText(QmlHarness &h, const QString &name, const char *property = "text") {
    QQuickItem *item = h.findVisible(name);
    return item ? item->property(property).toString() : u"<hidden>"_s;
}

// 64 hex characters, the length of a SHA-256 digest: well formed, so an update carrying it can be
// offered for installing here, yet it does not match the bytes InstallerServer serves.
const std::string digest(64, 'a');

// Every item of that name under `from`, shown or not.
void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &found) {
    // Lets a caller pass a null root; `found` is then left as it was.
    if (!from) return;
    // Tested before the children, so the starting item itself can be in the list and a parent
    // comes ahead of its descendants. Results are appended, so the caller passes an empty list
    // when it wants a count.
    if (from->objectName() == name) found.append(from);
    for (QQuickItem *child : from->childItems())
        collect(child, name, found);
}

// Whether the item or one of its visual ancestors has that name. The walk starts at the item
// itself, so an item is under its own name, and it ends at the root, whose parent is null.
bool under(QQuickItem *item, const QString &name) {
    for (QQuickItem *at = item; at; at = at->parentItem())
        if (at->objectName() == name) return true;
    return false;
}

// Mandatory, with no "update_available" and no digest: "mandatory" alone is enough to hold the
// till, and without a digest the link can only be downloaded by hand.
const Json requiredUpdate = {{"version", "1.0.52"},
                             {"build", 52},
                             {"mandatory", true},
                             {"url", "http:/"
                                     "/dl.example/t.deb"}};
} // namespace

// Each test builds its own till and then its harness, so the QML is torn down before the registry
// and the fake service it talks to. Answers arrive through the event loop, which is why the first
// look at a screen is a QTRY; plain checks follow once the awaited state is there.
class TestUpdateScreens : public QObject {
    Q_OBJECT
private slots:
    // The rows differ in what the link allows: https with a digest gives "Update now", http gives
    // "Download" even with a digest, and no link gives "How".
    void theBannersAction_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::newRow("installable here")
            << QByteArray::fromStdString(Json{
                   {"version", "1.0.50"},
                   {"build", 50},
                   {"update_available", true},
                   {"url", "https:/"
                           "/dl.example/t.deb"},
                   {"sha256", digest}}.dump())
            << u"Tavrilo 1.0.50 (50) is out. Take it after closing."_s << u"Update now"_s;
        // Two fallbacks are covered here too: without "build" the number reads "(?)", and "notes"
        // take the place of "Take it after closing."
        QTest::newRow("plain http") << QByteArray::fromStdString(Json{
                                           {"version", "1.0.50"},
                                           {"update_available", true},
                                           {"notes", "Faster receipts."},
                                           {"url", "http:/"
                                                   "/dl.example/t.deb"},
                                           {"sha256", digest}}.dump())
                                    << u"Tavrilo 1.0.50 (?) is out. Faster receipts."_s << u"Download"_s;
        QTest::newRow("no link") << QByteArray(R"({"version":"1.0.50","build":50,"update_available":true})")
                                 << u"Tavrilo 1.0.50 (50) is out. Take it after closing."_s << u"How"_s;
    }
    void theBannersAction() {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QFETCH(QString, action);
        UpdateTill till;
        // The row's data is already JSON text, so it is spliced into the envelope as it is instead
        // of going through answer().
        till.service.on("GET", u"app/version"_s).replyRaw(200, "{\"data\":" + data + "}", "application/json");
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_VERIFY(h.findVisible(u"update-banner"_s));
        QCOMPARE(updateText(h, u"update-banner-text"_s), text);
        QCOMPARE(updateText(h, u"update-banner-action"_s), action);
        // None of the rows is mandatory, so the Loader in tillPart stays inactive and the required
        // screen is not even created.
        QVERIFY(!h.findVisible(u"update-required"_s));
        // One picture for each row, named after its tag: "plain http" becomes
        // "update-banner-plain-http".
        QVERIFY(!h.screenshot(u"update-banner-"_s +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
        QVERIFY(h.click(u"update-banner-close"_s));
        QTRY_VERIFY(!h.findVisible(u"update-banner"_s));
        QML_VERIFY_CLEAN(h);
    }

    // Required and not even offered: the required screen alone, with its facts; the link is there
    // to copy, and a browser that will not open plain http leads to the details.
    void theRequiredScreen() {
        UpdateTill till;
        till.answer({{"version", "1.0.52"},
                     {"build", 52},
                     {"mandatory", true},
                     {"update_available", false},
                     {"notes", "The tax rules changed."},
                     {"url", "http:/"
                             "/dl.example/t.deb"}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_VERIFY(h.findVisible(u"update-required"_s));
        // Nothing is on offer in this answer, so the banner has no reason to show beneath the
        // required screen.
        QVERIFY(!h.findVisible(u"update-banner"_s));
        // The running build, 49, against the required 52 on the next line.
        QCOMPARE(updateText(h, u"update-required-this"_s), u"1.0.48 (49)"_s);
        QCOMPARE(updateText(h, u"update-required-required"_s), u"1.0.52 (52)"_s);
        QCOMPARE(updateText(h, u"update-required-file"_s), u"Linux package"_s);
        QCOMPARE(updateText(h, u"update-required-notes"_s), u"The tax rules changed."_s);
        // The link is plain http and has no digest, so the till may not install it itself and
        // shows no button for that; the copyable link is the way left.
        QVERIFY(!h.findVisible(u"update-required-now"_s));
        QCOMPARE(updateText(h, u"update-link-url"_s), u"http:/"
                                                      "/dl.example/t.deb"_s);
        QVERIFY(!h.screenshot(u"update-required"_s).isEmpty());

        QVERIFY(h.click(u"update-link-copy"_s));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"http:/"
                                                       "/dl.example/t.deb"_s);
        QCOMPARE(till.registry->read(noticeMessengerProvider).message(),
                 u"Link copied. Open it in the browser to download the installer."_s);
        QVERIFY(h.click(u"update-link-download"_s));
        QTRY_VERIFY(h.findVisible(u"update-details-title"_s));
        QCOMPARE(updateText(h, u"update-details-title"_s), u"Tavrilo 1.0.52 (52)"_s);
        QCOMPARE(updateText(h, u"update-details-text"_s), u"The tax rules changed."_s);
        QVERIFY(!h.screenshot(u"update-details"_s).isEmpty());

        // No longer required once the service says so.
        till.answer({{"version", "1.0.52"}, {"build", 52}, {"update_available", true}});
        // Changing the fake's answer does not reach the till by itself. This asks at once instead
        // of waiting for the till's own timer. The new answer leaves "mandatory" out, which lifts
        // the requirement, and has "update_available" set, which brings the banner.
        till.registry->read(appUpdateProvider).recheck();
        QTRY_VERIFY(!h.findVisible(u"update-required"_s));
        QTRY_VERIFY(h.findVisible(u"update-banner"_s));
    }

    // A requirement the service withdraws frees the till without a restart, whether "Check again"
    // or the till's own asking finds it; a question that fails keeps the till held and says so.
    void aWithdrawnRequirementFreesTheTill_data() {
        // Both ways of asking are crossed with both answers. `freed` follows the status alone: who
        // asked makes no difference to the result.
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("freed");
        QTest::newRow("check again") << true << 200 << true;
        QTest::newRow("asked by itself") << false << 200 << true;
        QTest::newRow("check again, service down") << true << 500 << false;
        QTest::newRow("asked by itself, service down") << false << 500 << false;
    }
    void aWithdrawnRequirementFreesTheTill() {
        QFETCH(bool, byButton);
        QFETCH(int, status);
        QFETCH(bool, freed);
        UpdateTill till;
        SupportTimerBench timers;
        // Must come before the QML is loaded: the timer is armed as soon as the requirement is
        // known, and a real one would keep the test waiting for minutes.
        timers.placeIn(till.registry.registry());
        till.answer(requiredUpdate);
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_VERIFY(h.findVisible(u"update-required"_s));
        // Checked before front() is used below, since a failed QCOMPARE leaves the test and an
        // empty list has no front. One timer is armed while the till is held.
        QCOMPARE(timers.armed().size(), size_t(1));
        // Converted so that both sides of QCOMPARE have the same type: five minutes are 300000 ms.
        QCOMPARE(timers.armed().front()->armedFor(), std::chrono::milliseconds(std::chrono::minutes(5)));
        QCOMPARE(updateText(h, u"update-required-check"_s), u"Check again"_s);
        QVERIFY(!h.findVisible(u"update-required-check-note"_s));
        QVERIFY(!h.screenshot(u"update-required-check"_s).isEmpty());

        // Holds the reply back so that the state between question and answer lasts long enough to
        // be checked. The service's handler shares ownership of the gate.
        auto gate = std::make_shared<FakeGate>();
        // The good answer drops "mandatory" but still offers build 52, so a freed till is expected
        // to show the banner and not a bare page.
        if (status == 200)
            till.service.on("GET", u"app/version"_s)
                .reply(200, {{"data", {{"version", "1.0.52"}, {"build", 52}, {"update_available", true}}}})
                .waitFor(gate);
        else
            till.service.on("GET", u"app/version"_s).reply(status, {{"message", "down"}}).waitFor(gate);
        // Loading the screen has already asked, so the new question is counted from here: one
        // earlier request makes the expected total two.
        const qsizetype asked = till.service.count("GET", u"app/version"_s);
        if (byButton)
            QVERIFY(h.click(u"update-required-check"_s));
        else
            timers.armed().front()->elapse();
        QTRY_COMPARE(till.service.count("GET", u"app/version"_s), asked + 1);
        // While the question is out the till stays held.
        QTRY_COMPARE(updateText(h, u"update-required-check"_s), u"Checking…"_s);
        // Disabled while the answer is awaited, so a second press cannot send a second question.
        QVERIFY(!h.findVisible(u"update-required-check"_s)->isEnabled());
        // The asking goes on while the question is out.
        QCOMPARE(timers.armed().size(), size_t(1));
        // Opened only after the waiting state has been checked, as the reply can arrive at any
        // moment from here on.
        gate->open();
        if (freed) {
            QTRY_VERIFY(!h.findVisible(u"update-required"_s));
            QTRY_VERIFY(h.findVisible(u"update-banner"_s));
            // With the requirement gone the repeated asking stops; a timer left armed would mean
            // that a free till goes on asking.
            QVERIFY(timers.armed().empty());
        } else {
            // A failed question is no withdrawal: the note appears, the button can be pressed
            // again, and the timer stays armed so that the next asking can still free the till.
            QTRY_COMPARE(updateText(h, u"update-required-check-note"_s),
                         AppUpdateController::checkFailedNote);
            QVERIFY(h.findVisible(u"update-required"_s));
            QCOMPARE(updateText(h, u"update-required-check"_s), u"Check again"_s);
            QCOMPARE(timers.armed().size(), size_t(1));
            QVERIFY(!h.screenshot(u"update-required-check-failed"_s).isEmpty());
        }
        QML_VERIFY_CLEAN(h);
    }

    // With no browser, "Download the installer" in the details says where the link is instead of
    // opening the same dialog again.
    void noBrowserInTheDetailsOpensNoSecondDialog() {
        UpdateTill till;
        till.answer(requiredUpdate);
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_VERIFY(h.findVisible(u"update-required"_s));
        QVERIFY(h.click(u"update-link-download"_s));
        QTRY_VERIFY(h.findVisible(u"update-details-title"_s));
        QList<QQuickItem *> downloads;
        // The name occurs twice while the dialog is open, on the required screen and in the
        // details. A lookup by name could return either, so all are gathered from the window's
        // root and told apart by their ancestors.
        collect(h.view().contentItem(), u"update-link-download"_s, downloads);
        QQuickItem *inDetails = nullptr;
        for (QQuickItem *item : downloads)
            if (!under(item, u"update-required"_s)) inDetails = item;
        // Stops here if the dialog has no such button, before the null pointer is tapped.
        QVERIFY(inDetails);
        QVERIFY(h.tap(inDetails));
        QTRY_COMPARE(
            till.registry->read(noticeMessengerProvider).message(),
            u"No browser opened on this computer. Copy the download link and open it in a browser."_s);
        // Counted after the notice has appeared, so the tap has been dealt with. collect() takes
        // hidden items too, so a second dialog still on its way in would also be counted.
        QList<QQuickItem *> titles;
        collect(h.view().contentItem(), u"update-details-title"_s, titles);
        QCOMPARE(titles.size(), 1);
        QML_VERIFY_CLEAN(h);
    }

    // "How" opens the details, which send the till to support for the installer.
    void noLinkAsksSupport() {
        UpdateTill till;
        // With neither notes nor build given, the details fall back to the general sentence
        // checked below.
        till.answer({{"version", "1.0.50"}, {"update_available", true}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_VERIFY(h.findVisible(u"update-banner-action"_s));
        QVERIFY(h.click(u"update-banner-action"_s));
        QTRY_VERIFY(h.findVisible(u"update-details-title"_s));
        QCOMPARE(updateText(h, u"update-details-text"_s), u"A newer build of the till app is available."_s);
        QCOMPARE(updateText(h, u"update-link-text"_s),
                 u"Ask support for the new installer — this server has not published a link."_s);
        // Without a link there is nothing to open, so the button is hidden and only the sentence
        // about support remains.
        QVERIFY(!h.findVisible(u"update-link-download"_s));
        QVERIFY(h.click(u"update-details-close"_s));
        QTRY_VERIFY(!h.findVisible(u"update-details-title"_s));
    }

    // "Update now": the download, the digest matched, and the file handed over with where it is.
    void updateNowHandsOverTheCheckedFile() {
        UpdateTill till;
        InstallerServer server;
        // Computed from the very bytes the server will send, so the updater's own check after the
        // download has to agree.
        const QString sum =
            QString::fromLatin1(QCryptographicHash::hash(server.body, QCryptographicHash::Sha256).toHex());
        till.answer({{"version", "1.0.50"},
                     {"build", 50},
                     {"update_available", true},
                     {"url", server.url(u"tavrilo-50.deb"_s).toStdString()},
                     {"sha256", sum.toStdString()}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_COMPARE(updateText(h, u"update-banner-action"_s), u"Update now"_s);
        QVERIFY(h.click(u"update-banner-action"_s));
        // Allows ten seconds instead of QTRY's default five: the download, the hashing and the
        // handing over must all finish first.
        QTRY_VERIFY_WITH_TIMEOUT(!till.launcher->launched.isEmpty(), 10'000);
        // The download lands in "updates" under the folder given to SelfUpdater, and the same full
        // path is expected in the launcher's record and in the dialog's sentence.
        const QString file = till.folder.filePath(u"updates/tavrilo-50.deb"_s);
        QCOMPARE(till.launcher->launched, QStringList{file});
        QTRY_COMPARE(
            updateText(h, u"self-update-status"_s),
            u"The update is downloaded and checked: %1. Install it, then start Tavrilo again."_s.arg(file));
        QCOMPARE(updateText(h, u"self-update-title"_s), u"Tavrilo 1.0.50 (50)"_s);
        QCOMPARE(updateText(h, u"self-update-close"_s), u"Close"_s);
        QVERIFY(!h.screenshot(u"update-self-update-done"_s).isEmpty());
        QVERIFY(h.click(u"self-update-close"_s));
        QTRY_VERIFY(!h.findVisible(u"self-update-title"_s));
        QML_VERIFY_CLEAN(h);
    }

    // A sale on the till comes first, also on "Try again"; once it is gone the download runs.
    void aSaleOnTheTillComesFirst() {
        UpdateTill till;
        InstallerServer server;
        const QString sum =
            QString::fromLatin1(QCryptographicHash::hash(server.body, QCryptographicHash::Sha256).toHex());
        till.answer({{"version", "1.0.50"},
                     {"build", 50},
                     {"update_available", true},
                     {"url", server.url(u"tavrilo-50.deb"_s).toStdString()},
                     {"sha256", sum.toStdString()}});
        const auto cola = std::make_shared<const Product>(Product::fromJson(jsonOf(
            R"({"id": 20, "name": "Cola", "category_id": 2, "variants": [{"id": 200, "name": "Can", "price": 120}]})")));
        // Read from the till's own registry, so the line added here is in the very cart the update
        // dialog looks at.
        CartController &cart = till.registry->read(cartProvider);
        cart.add(cola, cola->variants.at(0));
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_COMPARE(updateText(h, u"update-banner-action"_s), u"Update now"_s);
        QVERIFY(h.click(u"update-banner-action"_s));
        QTRY_COMPARE(updateText(h, u"self-update-error"_s), SelfUpdateDialogController::cartMessage);
        QVERIFY(h.click(u"self-update-retry"_s));
        // The sentence is the same before and after the retry, so the server's empty list below is
        // what shows that neither try began a download.
        QTRY_COMPARE(updateText(h, u"self-update-error"_s), SelfUpdateDialogController::cartMessage);
        QVERIFY(server.asked.isEmpty());
        // Emptying the cart does not start the download by itself; it takes another "Try again",
        // which looks at the cart afresh.
        cart.clear();
        QVERIFY(h.click(u"self-update-retry"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!till.launcher->launched.isEmpty(), 10'000);
        // Exactly one request in all: the two refused tries asked for nothing, and the third
        // fetched the file once.
        QCOMPARE(server.asked, QStringList{u"/tavrilo-50.deb"_s});
        QML_VERIFY_CLEAN(h);
    }

    // A digest that differs: the sentence, "Try again" and "Close"; nothing is handed over.
    void aMismatchIsSaid() {
        UpdateTill till;
        InstallerServer server;
        // The placeholder digest is well formed, so the banner still offers "Update now"; the
        // difference can only come out once the whole file has been fetched and hashed.
        till.answer({{"version", "1.0.50"},
                     {"build", 50},
                     {"update_available", true},
                     {"url", server.url(u"tavrilo-50.deb"_s).toStdString()},
                     {"sha256", digest}});
        QmlHarness h({1000, 640});
        QVERIFY(h.loadSource(tillPart));
        QTRY_COMPARE(updateText(h, u"update-banner-action"_s), u"Update now"_s);
        QVERIFY(h.click(u"update-banner-action"_s));
        QTRY_COMPARE_WITH_TIMEOUT(updateText(h, u"self-update-error"_s), SelfUpdater::mismatchMessage,
                                  10'000);
        QVERIFY(h.findVisible(u"self-update-retry"_s));
        QVERIFY(!h.screenshot(u"update-self-update-mismatch"_s).isEmpty());
        // Looked at after the error is on screen, when the attempt has ended, so an empty list
        // means the file was held back and not merely late.
        QVERIFY(till.launcher->launched.isEmpty());
        QVERIFY(h.click(u"self-update-close"_s));
        QTRY_VERIFY(!h.findVisible(u"self-update-title"_s));
        QML_VERIFY_CLEAN(h);
    }
};

// Creates the application object before the tests run, which the clipboard and the QML views need.
// The moc include has to follow because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestUpdateScreens)
#include "tst_update_screens.moc"
