// The resume sheet, opened from the status strip: its texts for an offline and an ended sign-in,
// a refused PIN shown in place of the e-mail, an empty PIN refused on the till, and a sign-in that
// opens the new session and closes the sheet. Also the 401 that raises the strip's resume line.

#include "auth/sign_in_ground.h"
#include "features/auth/resume_controller.h"
#include "features/auth/standing_strip_controller.h"
#include "support/qml_harness.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
// A page with the strip at its top, as the till screen has it.
constexpr auto page = R"(
import QtQuick
import Tavrilo
Rectangle {
    color: TavriloTheme.tokens.background
    StandingStrip { objectName: "strip"; width: parent.width }
}
)";

// Shown when the session is offline and not refused. The tests compare the whole sentence, so the
// curly apostrophe must match the one on the sheet.
const QString offlineText =
    u"This till has been selling on its own since the connection went. Enter your PIN and today’s sales go up."_s;
// Two neighbouring literals that the language joins into one: the prefix of the first and the _s
// of the second hold for the whole, so the result is a single QString.
const QString refusedText =
    u"Your sign-in was ended because your password or PIN was changed, or you signed in somewhere else. "
    "Nothing rung is lost — enter your PIN and the sales this till is holding go up."_s;
// Expected under the PIN field in the offline and the refused case alike.
const QString note =
    u"No PIN, or it is not working? Sign out and sign in with your email and password — nothing rung is lost."_s;

// The offline flag is the only thing that varies. The e-mail matters most: the sheet shows it, and
// the PIN request is expected to carry it.
Session ana(bool offline) {
    Session session;
    session.userName = u"Ana"_s;
    session.roleLabel = u"Cashier"_s;
    session.role = u"cashier"_s;
    session.isOffline = offline;
    session.email = u"ana@shop.test"_s;
    return session;
}

// The page over a ground whose registry holds Ana's session.
struct Page {
    QmlHarness h;
    StandingStripController *strip = nullptr;

    // A page that fails to load leaves strip null, so a test that reads the strip directly checks
    // it first.
    explicit Page(QSize size = {1366, 768}) : h(size) {
        if (!h.loadSource(page)) return;
        strip = h.find(u"strip"_s)->property("controller").value<StandingStripController *>();
        // Items get active focus only in an active window, and both the focus check and the typing
        // of the PIN depend on that.
        h.view().requestActivate();
    }

    // Looked up afresh on each call, because the sheet exists only while it is open: null before
    // the tap and again after closing.
    QObject *sheet() const { return h.find<QObject>(u"resume-sheet"_s); }
    ResumeController *resume() const {
        auto *found = sheet();
        return found ? found->property("controller").value<ResumeController *>() : nullptr;
    }
    // A hidden or absent item gives an empty string, the same as a visible one without text. Where
    // absence itself is the point, the tests ask findVisible instead.
    QString text(const QString &name) const {
        auto *item = h.findVisible(name);
        return item ? item->property("text").toString() : QString();
    }
    // The opened property is read straight after the tap, without waiting, so false means either
    // that the strip could not be tapped or that no sheet opened at once.
    bool openSheet() {
        if (!h.click(u"standing-strip-tap"_s)) return false;
        return sheet() && sheet()->property("opened").toBool();
    }
    // Focus comes first because the keys are sent to the window and land in whichever item has the
    // focus. With an empty string the call serves only to put the focus in the field.
    bool typePin(const QString &pin) {
        auto *input = h.findVisible(u"resume-pin"_s);
        if (!input) return false;
        input->forceActiveFocus();
        sign_in_ground::typeInto(&h.view(), pin);
        return true;
    }
};
} // namespace

// Each test sets up its ground before it builds the page, so the strip finds the session and the
// refusal already in the registry. Declared in that order, the page is also destroyed before the
// ground.
class TestResumeSheet : public QObject {
    Q_OBJECT
private slots:
    void textsOfAnOfflineAndAnEndedSignIn_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QSize>("size");
        QTest::newRow("offline 1366x768") << false << QSize(1366, 768);
        QTest::newRow("offline 800x600") << false << QSize(800, 600);
        QTest::newRow("refused 1366x768") << true << QSize(1366, 768);
        QTest::newRow("refused 800x600") << true << QSize(800, 600);
    }
    // A refused sign-in is tested on an online session and the other case on an offline one, hence
    // ana(!refused). Both raise the same strip line, "resume"; the difference shows only in the
    // sheet's title and text.
    void textsOfAnOfflineAndAnEndedSignIn() {
        QFETCH(bool, refused);
        QFETCH(QSize, size);
        SignInGround ground;
        ground.registry->set(sessionProvider, std::optional(ana(!refused)));
        ground.registry->set(sessionRefusedProvider, refused);
        Page page(size);
        QVERIFY(page.strip);
        QCOMPARE(page.strip->sayName(), u"resume"_s);
        QVERIFY(page.openSheet());

        auto *resume = page.resume();
        QVERIFY(resume);
        QCOMPARE(resume->refused(), refused);
        QCOMPARE(page.text(u"sheet-header-title"_s),
                 refused ? u"Sign in again"_s : u"Tavrilo is reachable again"_s);
        QCOMPARE(page.text(u"resume-text"_s), refused ? refusedText : offlineText);
        QCOMPARE(page.h.find(u"resume-pin-field"_s)->property("label").toString(), u"PIN"_s);
        QCOMPARE(page.text(u"resume-email"_s), u"ana@shop.test"_s);
        QVERIFY(!page.h.findVisible(u"resume-error"_s));
        QCOMPARE(page.text(u"resume-submit"_s), u"Sign in"_s);
        QCOMPARE(page.text(u"resume-note"_s), note);
        // The PIN field takes the focus without a click. The typing below relies on this, as it
        // sends keys to the window and picks no field.
        QTRY_VERIFY(page.h.find(u"resume-pin"_s)->hasActiveFocus());
        // A bottom sheet: it stands on the foot of the window.
        auto *header = page.h.findVisible(u"resume-header"_s);
        QVERIFY(header->mapToScene({0, 0}).y() > 0);
        // Top edge plus height must equal the window height, for example 768 in a 1366x768 window.
        QCOMPARE(page.sheet()->property("y").toReal() + page.sheet()->property("height").toReal(),
                 qreal(size.height()));

        // The letter is dropped and the digits around it stay, so "24a6" becomes "246" and three
        // dots are displayed.
        sign_in_ground::typeInto(&page.h.view(), u"24a6"_s); // digits only
        QCOMPARE(resume->pin(), u"246"_s);
        QCOMPARE(page.h.find(u"resume-pin"_s)->property("displayText").toString(), u"•••"_s);
        QVERIFY(!page.h
                     .screenshot(u"resume-sheet-%1x%2-%3"_s.arg(size.width())
                                     .arg(size.height())
                                     .arg(refused ? u"refused"_s : u"offline"_s))
                     .isEmpty());

        QVERIFY(page.h.click(u"sheet-header-close"_s));
        // Closing may take a moment, so the test waits until the sheet can no longer be found, not
        // merely until it is hidden.
        QTRY_VERIFY(!page.sheet());
        QML_VERIFY_CLEAN(page.h);
    }

    // The error takes the e-mail's place, and the PIN field is emptied for the next try.
    void aRefusedPinShowsInPlaceOfTheEmail() {
        SignInGround ground;
        ground.service.on("POST", u"auth/pin"_s).reply(422, {{"message", "That PIN is not right."}});
        ground.registry->set(sessionProvider, std::optional(ana(true)));
        Page page;
        QVERIFY(page.openSheet());
        QVERIFY(page.typePin(u"1111"_s));
        QTest::keyClick(&page.h.view(), Qt::Key_Return);
        // From here to the wait the request is still under way: the field is locked against
        // further typing and the button says so.
        QVERIFY(page.resume()->busy());
        QVERIFY(!page.h.find(u"resume-pin"_s)->isEnabled());
        QCOMPARE(page.text(u"resume-submit"_s), u"Signing in…"_s);
        QTRY_VERIFY(!page.resume()->busy());

        QCOMPARE(page.text(u"resume-error"_s), u"That PIN is not right."_s);
        QVERIFY(!page.h.findVisible(u"resume-email"_s));
        QCOMPARE(page.h.find(u"resume-pin"_s)->property("text").toString(), QString());
        QVERIFY(page.sheet()->property("opened").toBool());
        // Only the PIN was typed; the e-mail is the one in Ana's session. Using last() also
        // requires that no other request came after this one.
        COMPARE_JSON(ground.service.last().json, (ordered_json{{"email", "ana@shop.test"}, {"pin", "1111"}}));
        // The session stays as it was.
        QVERIFY(ground.registry->read(sessionProvider)->isOffline);
        QML_VERIFY_CLEAN(page.h);
    }

    // An empty PIN never leaves the till: the service would refuse it, and offline it would be
    // one more wrong guess.
    void anEmptyPinIsRefusedOnTheTill() {
        SignInGround ground;
        ground.registry->set(sessionProvider, std::optional(ana(true)));
        Page page;
        QVERIFY(page.openSheet());
        // The empty PIN is tried both ways, first with the button and then with Return, and
        // neither may start a request.
        QVERIFY(page.h.click(u"resume-submit"_s));
        QCOMPARE(page.text(u"resume-error"_s), u"Enter your PIN."_s);
        QVERIFY(!page.h.findVisible(u"resume-email"_s));
        QVERIFY(page.typePin(QString()));
        QTest::keyClick(&page.h.view(), Qt::Key_Return);
        QVERIFY(!page.resume()->busy());
        // A full round trip gives a PIN request sent by mistake time to arrive; without it a count
        // of zero would prove little.
        awaitTask(ground.api().get(u"health"_s));
        QCOMPARE(ground.service.count("POST", u"auth/pin"_s), 0);
        QML_VERIFY_CLEAN(page.h);
    }

    void signingInAgainOpensTheSessionAndCloses_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("service answers") << true;
        QTest::newRow("still unreachable") << false;
    }
    void signingInAgainOpensTheSessionAndCloses() {
        QFETCH(bool, reachable);
        SignInGround ground;
        // Gives the till what it needs to judge the PIN itself, which the unreachable row depends
        // on.
        ground.rememberAna(u"pw"_s, u"2468"_s);
        if (reachable)
            ground.service.on("POST", u"auth/pin"_s).reply(200, SignInGround::signedIn());
        else
            ground.service.on("POST", u"auth/pin"_s).drop();
        // The old session is online, so in the unreachable row isOffline must turn from false to
        // true, which shows that a new session replaced it.
        ground.registry->set(sessionProvider, std::optional(ana(false)));
        ground.registry->set(sessionRefusedProvider, true);
        ground.registry->set(cashierNameProvider, std::optional(u"Ana"_s));
        Page page;
        QVERIFY(page.openSheet());
        // QPointer becomes null when its object is destroyed, so the wait below follows this very
        // sheet to its end.
        QPointer<QObject> sheet = page.sheet();
        QVERIFY(page.typePin(u"2468"_s));
        QVERIFY(page.h.click(u"resume-submit"_s));
        QTRY_VERIFY(!sheet);

        const auto session = ground.registry->read(sessionProvider);
        QVERIFY(session);
        QCOMPARE(session->isOffline, !reachable);
        QCOMPARE(session->email, std::optional(u"ana@shop.test"_s));
        QVERIFY(!ground.registry->read(sessionRefusedProvider));
        QCOMPARE(ground.registry->read(cashierNameProvider), std::optional(u"Ana"_s));
        // The new token comes with the service's answer, so it is checked only when the service
        // was reached, as is the hidden strip.
        if (reachable) {
            QVERIFY(!page.strip->shown());
            QCOMPARE(ground.stored(u"tavrilo.auth.token"_s), u"tok-ana"_s);
        }
        QML_VERIFY_CLEAN(page.h);
    }

    // The service refuses the token of a signed-in cashier: the strip offers to sign in again.
    void a401RaisesTheResumeLine() {
        SignInGround ground;
        ground.secrets->values[u"tavrilo.auth.token"_s] = u"tok-old"_s;
        ground.service.on("GET", u"auth/me"_s).reply(401, {{"message", "Unauthenticated."}});
        ground.registry->set(sessionProvider, std::optional(ana(false)));
        Page page;
        QVERIFY(page.strip);
        QVERIFY(!page.strip->shown());

        // The refresh must yield nothing, and the refusal flag must already be set when it
        // finishes, since the next line reads it without waiting.
        QVERIFY(!awaitTask(ground.auth().refresh()));
        QVERIFY(ground.registry->read(sessionRefusedProvider));
        QCOMPARE(page.strip->sayName(), u"resume"_s);
        QVERIFY(page.strip->urgent());
        QVERIFY(page.text(u"standing-strip-text"_s).startsWith(u"Your sign-in has ended"_s));
        QVERIFY(page.openSheet());
        QVERIFY(page.resume()->refused());
        QCOMPARE(page.text(u"sheet-header-title"_s), u"Sign in again"_s);
        QML_VERIFY_CLEAN(page.h);
    }
};

// Supplies main() for this test. The moc include after it is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestResumeSheet)
#include "tst_resume_sheet.moc"
