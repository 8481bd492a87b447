// The sign-in screen against the fake service: the fields refused before anything is sent, the
// password and PIN modes, the count of PINs the service refused, the unreachable service, a till
// no longer paired, and how the screen looks in both modes.

#include "auth/sign_in_ground.h"
#include "domain/terminal_notifier.h"
#include "features/auth/sign_in_controller.h"
#include "support/json_of.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The subtitle in password mode. In PIN mode the same item shows the stored e-mail instead, so it
// also tells the two modes apart.
const QString defaultSubtitle = u"This till is ready. Sign in to start selling."_s;

// The sign-in screen loaded over a ground's registry.
struct SignInView {
    QmlHarness h;
    // Stays null when the screen fails to load, which is what LOAD_SCREEN checks before a test
    // goes on.
    SignInController *controller = nullptr;
    // The spies are held by pointer because they can be made only once the root item exists.
    // Declared after the harness, they are destroyed before the screen they watch.
    std::unique_ptr<QSignalSpy> signedIn;
    std::unique_ptr<QSignalSpy> unpaired;

    explicit SignInView(QSize size = {1366, 768}) : h(size) {
        if (!h.load(u"features/auth/SignInScreen.qml"_s)) return;
        controller = h.root()->property("controller").value<SignInController *>();
        // The signals are named as strings because they belong to the QML root, which offers no
        // C++ member function to point to.
        signedIn = std::make_unique<QSignalSpy>(h.root(), SIGNAL(signedIn()));
        unpaired = std::make_unique<QSignalSpy>(h.root(), SIGNAL(unpaired()));
        h.view().requestActivate();
    }

    // Null means hidden or absent, which lets the tests use the same call to check that something
    // is not on the screen.
    QQuickItem *shown(const char *name) const { return h.findVisible(QString::fromLatin1(name)); }
    // Unlike shown(), this also reads hidden items. A missing item gives "<missing>" and not an
    // empty string, so a test that expects an emptied field cannot pass because the field is gone.
    QString text(const char *name) const {
        auto *item = h.find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : u"<missing>"_s;
    }
    // Types into a field as a person would: focus, then keys.
    bool type(const char *name, const QString &text) {
        // False when the field is hidden or does not take the focus; the keys are then not sent,
        // as they would land in some other item.
        auto *input = shown(name);
        if (!input) return false;
        input->forceActiveFocus();
        if (!input->hasActiveFocus()) return false;
        sign_in_ground::typeInto(&h.view(), text);
        return true;
    }
    bool pressEnterIn(const char *name) {
        auto *input = shown(name);
        if (!input) return false;
        input->forceActiveFocus();
        QTest::keyClick(&h.view(), Qt::Key_Return);
        return true;
    }
    // Empty when no notice is visible, so an empty result stands for "no error shown". The
    // sentence is in the notice's message property, not in text.
    QString error() const {
        auto *notice = shown("sign-in-error");
        return notice ? notice->property("message").toString() : QString();
    }
};

// A macro because QVERIFY2 returns from the function it stands in: inside a helper it would leave
// only the helper, and the test would run on with a null controller. On failure it prints the QML
// warnings, which tell why the screen did not load.
#define LOAD_SCREEN(screen) QVERIFY2((screen).controller, qPrintable((screen).h.warnings().join(u'\n')))
} // namespace

// Each test builds its own ground and then the screen over it. The ground's constructor argument
// chooses the mode: with a stored PIN e-mail the screen changes to PIN mode, without one it stays
// with e-mail and password.
class TestSignInScreen : public QObject {
    Q_OBJECT
private slots:
    // Either field missing is enough for the refusal, and all four rows expect the same sentence.
    // An e-mail of spaces only counts as empty.
    void passwordModeRefusesEmptyFieldsBeforeSending_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("secret");
        QTest::newRow("nothing typed") << QString() << QString();
        QTest::newRow("no e-mail") << QString() << u"pw"_s;
        QTest::newRow("e-mail of spaces") << u"   "_s << u"pw"_s;
        QTest::newRow("no secret") << u"ana@shop.test"_s << QString();
    }
    void passwordModeRefusesEmptyFieldsBeforeSending() {
        QFETCH(QString, email);
        QFETCH(QString, secret);
        SignInGround ground;
        SignInView screen;
        LOAD_SCREEN(screen);
        QVERIFY(screen.shown("sign-in-email"));
        QVERIFY(!screen.shown("sign-in-use-email"));
        QCOMPARE(screen.text("setup-subtitle"), defaultSubtitle);
        QCOMPARE(screen.h.find(u"sign-in-secret-field"_s)->property("label").toString(),
                 u"PIN or password"_s);
        QCOMPARE(screen.h.find(u"sign-in-email-field"_s)->property("label").toString(), u"Email"_s);
        QVERIFY(!screen.shown("sign-in-error"));

        // An empty column means the field is left untouched.
        if (!email.isEmpty()) QVERIFY(screen.type("sign-in-email", email));
        if (!secret.isEmpty()) QVERIFY(screen.type("sign-in-secret", secret));
        QVERIFY(screen.h.click(u"sign-in-submit"_s));
        QCOMPARE(screen.error(), u"Enter your email and PIN or password."_s);
        QCOMPARE(screen.shown("sign-in-error")->property("tone").toInt(), 3); // danger
        QVERIFY(!screen.controller->busy());
        // Nothing went to the service, however long one waits for the screen's own reads.
        awaitTask(ground.api().get(u"health"_s));
        QCOMPARE(ground.service.count("POST", u"auth/login"_s), 0);
        QML_VERIFY_CLEAN(screen.h);
    }

    // The e-mail goes as typed (the service trims it), the password exactly as typed, spaces
    // and all. The screen hands the session to the boot screen and publishes nothing itself.
    void passwordSignInSendsThePasswordUnchanged() {
        SignInGround ground;
        // The delay keeps the sign-in running long enough for the busy checks, the second Enter
        // and the click below to happen before the answer.
        ground.service.on("POST", u"auth/login"_s).reply(200, SignInGround::signedIn()).delay(300ms);
        SignInView screen;
        LOAD_SCREEN(screen);
        QVERIFY(screen.type("sign-in-email", u"  ana@shop.test "_s));
        QVERIFY(screen.pressEnterIn("sign-in-email"));
        // Enter in the e-mail moves on to the secret.
        QTRY_VERIFY(screen.shown("sign-in-secret")->hasActiveFocus());
        // Sent to the window without choosing a field, so it reaches the secret only because Enter
        // in the e-mail has moved the focus there.
        sign_in_ground::typeInto(&screen.h.view(), u"  pass word "_s);
        QTest::keyClick(&screen.h.view(), Qt::Key_Return);
        QVERIFY(screen.controller->busy());
        QCOMPARE(screen.h.find(u"sign-in-submit"_s)->property("text").toString(), u"Signing in…"_s);
        // A second Enter while the first is running is ignored.
        QTest::keyClick(&screen.h.view(), Qt::Key_Return);
        // click() must report failure here: the button cannot be pressed while a sign-in is
        // running.
        QVERIFY(!screen.h.click(u"sign-in-submit"_s));

        QTRY_COMPARE(screen.signedIn->size(), 1);
        QCOMPARE(ground.service.count("POST", u"auth/login"_s), 1);
        // The spaces typed around the e-mail are not in the body that arrives, while "  pass word
        // " keeps its leading, inner and trailing ones.
        COMPARE_JSON(ground.service.requestsTo("POST", u"auth/login"_s).front().json,
                     (ordered_json{{"email", "ana@shop.test"}, {"password", "  pass word "}}));
        QVERIFY(screen.controller->session());
        QCOMPARE(screen.controller->session()->userName, u"Ana"_s);
        QVERIFY(!screen.controller->session()->isOffline);
        // Waited for because busy may end a little after the signedIn signal.
        QTRY_VERIFY(!screen.controller->busy());
        // The new session can be read from the controller, but the registry still has neither a
        // session nor a cashier name; publishing them is left to whoever receives the signal.
        QVERIFY(!ground.registry->read(sessionProvider));
        QVERIFY(!ground.registry->read(cashierNameProvider));
        QVERIFY(screen.error().isEmpty());
        QML_VERIFY_CLEAN(screen.h);
    }

    void pinModeFromTheStoredPinEmail() {
        SignInGround ground(u"ana@shop.test"_s);
        ground.service.on("POST", u"auth/pin"_s).reply(200, SignInGround::signedIn());
        SignInView screen;
        LOAD_SCREEN(screen);
        // The mode changes some time after loading, once the stored e-mail has been read, so a
        // test has to wait for it before it looks at the fields.
        QTRY_VERIFY(screen.controller->pinMode());
        QCOMPARE(screen.text("setup-subtitle"), u"ana@shop.test"_s);
        QVERIFY(!screen.shown("sign-in-email"));
        QCOMPARE(screen.h.find(u"sign-in-secret-field"_s)->property("label").toString(), u"PIN"_s);
        QVERIFY(screen.shown("sign-in-use-email"));
        QCOMPARE(screen.text("sign-in-use-email"), u"Sign in with email instead"_s);

        // Enter on an empty field is refused by the screen itself, with a sentence that names only
        // the PIN, as no e-mail is asked for in this mode.
        QVERIFY(screen.pressEnterIn("sign-in-secret"));
        QCOMPARE(screen.error(), u"Enter your PIN."_s);
        QVERIFY(screen.type("sign-in-secret", u"2468"_s));
        QVERIFY(screen.h.click(u"sign-in-submit"_s));
        // Read while the request is under way: the mode cannot be switched in the middle of a
        // sign-in.
        QVERIFY(!screen.h.findVisible(u"sign-in-use-email"_s)->isEnabled());
        QTRY_COMPARE(screen.signedIn->size(), 1);
        QCOMPARE(ground.service.count("POST", u"auth/pin"_s), 1);
        // The e-mail comes from the store, since its field is not on the screen in this mode.
        COMPARE_JSON(ground.service.last().json, (ordered_json{{"email", "ana@shop.test"}, {"pin", "2468"}}));
        QVERIFY(screen.error().isEmpty());
        QML_VERIFY_CLEAN(screen.h);
    }

    // Each PIN the service refuses shows its sentence; the fourth sends the cashier back to the
    // e-mail and password with an empty secret. The stored PIN e-mail stays for the next start.
    void pinsRefusedByTheService_data() {
        // The two rows stand on either side of the limit: after three refusals the right PIN must
        // still work, after four PIN mode is over.
        QTest::addColumn<int>("refusals");
        QTest::newRow("three, then the right PIN") << 3;
        QTest::newRow("four") << 4;
    }
    void pinsRefusedByTheService() {
        QFETCH(int, refusals);
        SignInGround ground(u"ana@shop.test"_s);
        int asked = 0;
        // The answer depends on the PIN sent: 2468 gets a session, anything else a 422. A body
        // without a PIN reads as an empty string and is refused too.
        ground.service.on("POST", u"auth/pin"_s).handle([&](const ReceivedRequest &request) {
            ++asked;
            if (request.json.value("pin", "") == "2468")
                return FakeReply::json(200, SignInGround::signedIn());
            return FakeReply::json(422, {{"message", "That PIN is not right."}});
        });
        SignInView screen;
        LOAD_SCREEN(screen);
        QTRY_VERIFY(screen.controller->pinMode());

        for (int i = 1; i <= refusals; ++i) {
            QVERIFY(screen.type("sign-in-secret", u"1111"_s));
            QVERIFY(screen.h.click(u"sign-in-submit"_s));
            // Waiting for the count first makes sure this round's request has reached the service;
            // only then does the end of busy mean that its answer was handled.
            QTRY_COMPARE(asked, i);
            QTRY_VERIFY(!screen.controller->busy());
            // Rounds 1 to 3 show the service's own sentence and stay in PIN mode. The fourth has a
            // different outcome, checked after the loop.
            if (i < 4) {
                QCOMPARE(screen.error(), u"That PIN is not right."_s);
                QVERIFY(screen.controller->pinMode());
                // The secret is kept for the cashier to correct.
                QCOMPARE(screen.text("sign-in-secret"), u"1111"_s);
                // The refused PIN stays in the field, so it is emptied here to let the next round
                // start from nothing.
                screen.controller->setSecret(QString());
            }
        }

        if (refusals == 4) {
            QVERIFY(!screen.controller->pinMode());
            QCOMPARE(screen.error(),
                     u"That PIN was not accepted four times. Sign in with your email and password."_s);
            QCOMPARE(screen.text("sign-in-secret"), QString());
            QVERIFY(screen.shown("sign-in-email"));
            QVERIFY(!screen.shown("sign-in-use-email"));
            QCOMPARE(screen.text("setup-subtitle"), defaultSubtitle);
            // Only this screen has given up on the PIN; the stored e-mail is still there.
            QCOMPARE(ground.stored(sign_in_ground::pinEmailKey), u"ana@shop.test"_s);
            QCOMPARE(screen.signedIn->size(), 0);
        } else {
            // The fourth try overall, but only three were refused, so the screen is still in PIN
            // mode and the right PIN signs in.
            QVERIFY(screen.type("sign-in-secret", u"2468"_s));
            QVERIFY(screen.h.click(u"sign-in-submit"_s));
            QTRY_COMPARE(screen.signedIn->size(), 1);
            QVERIFY(screen.error().isEmpty());
        }
        QML_VERIFY_CLEAN(screen.h);
    }

    // Offline the till judges the PIN itself: its refusals are shown and never counted, and the
    // right PIN then signs in offline.
    void anUnreachableServiceNeverCountsRefusals() {
        SignInGround ground(u"ana@shop.test"_s);
        // Without a remembered sign-in the till would have nothing to judge the PIN by once the
        // connection is dropped.
        ground.rememberAna(u"pw"_s, u"2468"_s);
        ground.service.on("POST", u"auth/pin"_s).drop();
        SignInView screen;
        LOAD_SCREEN(screen);
        QTRY_VERIFY(screen.controller->pinMode());

        // Four wrong PINs, as many as end PIN mode when the service itself refuses them. Here the
        // mode must outlast all four.
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(screen.type("sign-in-secret", u"1111"_s));
            QVERIFY(screen.h.click(u"sign-in-submit"_s));
            QVERIFY(screen.controller->busy());
            QTRY_VERIFY(!screen.controller->busy());
            // The till's own sentence, different from the "That PIN is not right." that the fake
            // service sends in the other tests.
            QCOMPARE(screen.error(), u"That PIN was not accepted."_s);
            QVERIFY(screen.controller->pinMode());
            screen.controller->setSecret(QString());
        }
        QVERIFY(screen.type("sign-in-secret", u"2468"_s));
        QVERIFY(screen.h.click(u"sign-in-submit"_s));
        QTRY_COMPARE(screen.signedIn->size(), 1);
        QVERIFY(screen.controller->session()->isOffline);
        QML_VERIFY_CLEAN(screen.h);
    }

    // In password mode the secret is a password: offline a PIN typed there is not accepted.
    void offlinePasswordModeTakesThePasswordOnly() {
        SignInGround ground;
        // Password and PIN are both remembered, so 2468 is a right PIN typed in the wrong mode,
        // not an unknown secret.
        ground.rememberAna(u"pw"_s, u"2468"_s);
        ground.service.on("POST", u"auth/login"_s).drop();
        SignInView screen;
        LOAD_SCREEN(screen);
        QVERIFY(screen.type("sign-in-email", u"ana@shop.test"_s));
        QVERIFY(screen.type("sign-in-secret", u"2468"_s));
        QVERIFY(screen.h.click(u"sign-in-submit"_s));
        QTRY_COMPARE(screen.error(), u"That password was not accepted."_s);
        QCOMPARE(screen.signedIn->size(), 0);
        QML_VERIFY_CLEAN(screen.h);
    }

    // A 403 has two meanings here: with terminal_status "unpaired" the screen signals unpaired and
    // shows nothing, without it the message in the body is shown as it stands. The 500 has an
    // empty body, so the sentence shown is the screen's own.
    void failuresOfTheService_data() {
        QTest::addColumn<bool>("pin");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error"); // empty: unpaired, no error shown
        QTest::newRow("password, unpaired")
            << false << 403 << uR"({"terminal_status":"unpaired","message":"Pair this till again."})"_s
            << QString();
        QTest::newRow("pin, unpaired")
            << true << 403 << uR"({"terminal_status":"unpaired","message":"Pair this till again."})"_s
            << QString();
        QTest::newRow("password, server error")
            << false << 500 << u"{}"_s
            << u"The server had a problem. Try again — if it keeps happening, call support."_s;
        QTest::newRow("pin, not allowed")
            << true << 403 << uR"({"message":"This account is switched off."})"_s
            << u"This account is switched off."_s;
    }
    void failuresOfTheService() {
        QFETCH(bool, pin);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, error);
        // The stored e-mail puts the screen in PIN mode; nullopt leaves it in password mode, where
        // the e-mail has to be typed.
        SignInGround ground(pin ? std::optional(u"ana@shop.test"_s) : std::nullopt);
        ground.service.on("POST", pin ? u"auth/pin"_s : u"auth/login"_s)
            .reply(status, jsonOf(body.toStdString()));
        SignInView screen;
        LOAD_SCREEN(screen);
        if (pin) {
            QTRY_VERIFY(screen.controller->pinMode());
        } else {
            QVERIFY(screen.type("sign-in-email", u"ana@shop.test"_s));
        }
        QVERIFY(screen.type("sign-in-secret", u"2468"_s));
        QVERIFY(screen.h.click(u"sign-in-submit"_s));
        QTRY_VERIFY(!screen.controller->busy());
        // The empty error column doubles as the mark for unpaired: the signal must come exactly
        // once in those rows and not at all in the others.
        QCOMPARE(screen.unpaired->size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(screen.error(), error);
        QCOMPARE(screen.signedIn->size(), 0);
        // Neither counts as a refused PIN.
        QCOMPARE(screen.controller->state().refusedPins, 0);
        QML_VERIFY_CLEAN(screen.h);
    }

    // "Sign in with email instead" is for this screen only: the next start asks for the PIN again.
    void useEmailInsteadStoresNothing() {
        // Both screens share this ground, so the second one finds whatever the first left in the
        // store, as a new start would.
        SignInGround ground(u"ana@shop.test"_s);
        {
            // The inner block destroys the first screen before the second is loaded.
            SignInView screen;
            LOAD_SCREEN(screen);
            QTRY_VERIFY(screen.controller->pinMode());
            // Raises an error on purpose, and the "24" typed next leaves a half-entered PIN, so
            // that the switch to e-mail has both to clear.
            QVERIFY(screen.pressEnterIn("sign-in-secret"));
            QVERIFY(!screen.error().isEmpty());
            QVERIFY(screen.type("sign-in-secret", u"24"_s));
            // Emptied just before the click, so that the check below judges only the calls made
            // from the switch onwards.
            ground.secrets->log.clear();
            QVERIFY(screen.h.click(u"sign-in-use-email"_s));
            QVERIFY(!screen.controller->pinMode());
            QCOMPARE(screen.text("sign-in-secret"), QString());
            QCOMPARE(screen.text("sign-in-email"), QString());
            QVERIFY(screen.error().isEmpty());
            QCOMPARE(screen.text("setup-subtitle"), defaultSubtitle);
            QVERIFY(screen.shown("sign-in-email"));
            // Reads go on (the service client reads its tokens); nothing is written or removed.
            for (const QString &call : ground.secrets->log)
                QVERIFY2(call.startsWith(u"read "_s), qPrintable(call));
            QML_VERIFY_CLEAN(screen.h);
        }
        QCOMPARE(ground.stored(sign_in_ground::pinEmailKey), u"ana@shop.test"_s);
        SignInView again;
        LOAD_SCREEN(again);
        QTRY_VERIFY(again.controller->pinMode());
        QCOMPARE(again.text("setup-subtitle"), u"ana@shop.test"_s);
    }

    void theEyeShowsAndHidesTheSecret() {
        SignInGround ground;
        SignInView screen;
        LOAD_SCREEN(screen);
        // The items are looked up once and kept: the eye changes the properties of the same field
        // and does not replace it.
        auto *secret = screen.shown("sign-in-secret");
        auto *reveal = screen.shown("sign-in-reveal");
        auto *icon = screen.h.find(u"sign-in-reveal-icon"_s);
        QVERIFY(reveal);
        QVERIFY(screen.type("sign-in-secret", u"pw"_s));
        QCOMPARE(secret->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(secret->property("displayText").toString(), u"••"_s);
        // The tip names what a click will do, not the present state: "Show" while the secret is
        // hidden, "Hide" while it is readable.
        QCOMPARE(reveal->property("tip").toString(), u"Show"_s);
        QCOMPARE(icon->property("name").toString(), u"visibility"_s);

        QVERIFY(screen.h.click(u"sign-in-reveal"_s));
        QVERIFY(!screen.controller->hidden());
        QCOMPARE(secret->property("displayText").toString(), u"pw"_s);
        QCOMPARE(reveal->property("tip").toString(), u"Hide"_s);
        QCOMPARE(icon->property("name").toString(), u"visibility_off"_s);

        QVERIFY(screen.h.click(u"sign-in-reveal"_s));
        QCOMPARE(secret->property("echoMode").toInt(), 2);
        // Two clicks on the eye change only how the secret is displayed; the text itself is
        // unchanged.
        QCOMPARE(screen.controller->secret(), u"pw"_s);
        QML_VERIFY_CLEAN(screen.h);
    }

    // The brand pane names the till, its branch and the version, in capitals.
    void theAsideNamesTheTill() {
        SignInGround ground;
        SignInView screen;
        LOAD_SCREEN(screen);
        // With no terminal record the line consists of the version alone.
        QCOMPARE(screen.text("sign-in-aside"), u"V1.0.48"_s);
        // The record is stored and loaded while the screen is already up, so the line has to
        // follow the change by itself. Name, branch and version are then joined with dots, all in
        // capitals.
        ground.secrets->values[u"tavrilo.terminal.info"_s] =
            uR"({"id":4,"name":"Front till","branch_id":3,"branch":"Harbour"})"_s;
        awaitTask(ground.registry->read(terminalProvider).loadCached());
        QCOMPARE(screen.text("sign-in-aside"), u"FRONT TILL · HARBOUR · V1.0.48"_s);
        QML_VERIFY_CLEAN(screen.h);
    }

    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("pin");
        // Two sizes in two modes make four rows, named for example "800x600 pin".
        for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
            const QString name = u"%1x%2"_s.arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + u" password"_s)) << size << false;
            QTest::newRow(qPrintable(name + u" pin"_s)) << size << true;
        }
    }
    void screenshots() {
        QFETCH(QSize, size);
        QFETCH(bool, pin);
        SignInGround ground(pin ? std::optional(u"ana@shop.test"_s) : std::nullopt);
        // Loaded before the screen is built, so the pictures show the till's name and branch from
        // the start.
        ground.secrets->values[u"tavrilo.terminal.info"_s] =
            uR"({"id":4,"name":"Front till","branch_id":3,"branch":"Harbour"})"_s;
        awaitTask(ground.registry->read(terminalProvider).loadCached());
        ground.service.on("POST", u"auth/pin"_s).reply(422, {{"message", "That PIN is not right."}});
        SignInView screen(size);
        LOAD_SCREEN(screen);
        // The PIN picture is taken after a refusal, to have the notice in it; the password picture
        // shows both fields filled in.
        if (pin) {
            QTRY_VERIFY(screen.controller->pinMode());
            QVERIFY(screen.type("sign-in-secret", u"1111"_s));
            QVERIFY(screen.h.click(u"sign-in-submit"_s));
            QTRY_VERIFY(!screen.error().isEmpty());
            // The notice takes its own line under the field, as wide as the field.
            auto *field = screen.shown("sign-in-secret-field");
            auto *notice = screen.shown("sign-in-error");
            // The layout may still be settling when the error appears, so width and position are
            // waited for and not read once.
            QTRY_COMPARE(notice->width(), field->width());
            QTRY_VERIFY(notice->y() >= field->y() + field->height());
        } else {
            QVERIFY(screen.type("sign-in-email", u"ana@shop.test"_s));
            QVERIFY(screen.type("sign-in-secret", u"secret"_s));
        }
        // An empty result means that no picture was made. The name carries size and mode, as in
        // sign-in-800x600-pin, so no row overwrites another.
        QVERIFY(!screen.h
                     .screenshot(u"sign-in-%1x%2-%3"_s.arg(size.width())
                                     .arg(size.height())
                                     .arg(pin ? u"pin"_s : u"password"_s))
                     .isEmpty());
        QML_VERIFY_CLEAN(screen.h);
    }
};

// Supplies main() for this test; the moc include that follows is needed as the Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(TestSignInScreen)
#include "tst_sign_in_screen.moc"
