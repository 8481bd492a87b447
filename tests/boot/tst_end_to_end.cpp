// The till's first day against the local service program: a fresh till is paired and waits for the
// owner's approval, a cashier signs in, opens the drawer the shop requires and reaches selling, signs
// out; the next start of the till goes straight to sign-in with the cashier's PIN offered, and the
// cashier carries on selling on that drawer.

#include "app/app_restart.h"
#include "core/stored_image_provider.h"
#include "features/pos/menu_bundle.h"
#include "features/shifts/current_shift.h"
#include "support/local_service_process.h"
#include "support/till_ground.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int kStepTimeout = 20'000;

// The application on the ground of one test; a second one on the same ground is the next start.
struct EndToEndTill {
    AppRestart root{nullptr};
    QmlHarness h;

    explicit EndToEndTill(TillGround &ground) {
        ground.follow(root);
        root.setWindow(&h.view());
        // As the entry point has it: the till's menu shows the demo shop's pictures.
        h.engine().addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
    }
    bool load() { return h.load(u"app/AppRoot.qml"_s); }

    QQuickItem *shown(const QString &name) const { return h.findVisible(name); }
    // After a sign-in, once the menu bundle and the drawer the sign-in asked for have arrived: the
    // open-drawer screen when the shop's gate asks for a drawer (its float typed and sent), then
    // the selling stage.
    void reachSelling(bool drawerAsked) {
        const auto stageShown = [this] { return shown(u"open-shift-amount"_s) || shown(u"stage-selling"_s); };
        QTRY_VERIFY_WITH_TIMEOUT(stageShown(), kStepTimeout);
        Registry &registry = root.registry();
        QTRY_VERIFY_WITH_TIMEOUT(registry.read(bundleProvider).status() != LoadStatus::loading &&
                                     !registry.read(currentShiftProvider).isSettling(),
                                 kStepTimeout);
        QCOMPARE(registry.read(bundleProvider).status(), LoadStatus::value);
        QTRY_VERIFY_WITH_TIMEOUT(stageShown(), kStepTimeout);
        QCOMPARE(shown(u"open-shift-amount"_s) != nullptr, drawerAsked);
        if (drawerAsked) {
            QVERIFY(!h.screenshot(u"end-to-end-open-drawer"_s).isEmpty());
            type(u"open-shift-amount"_s, u"5000"_s);
            QVERIFY(h.click(u"open-shift-submit"_s));
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"stage-selling"_s), kStepTimeout);
    }
    // Types into a field as a cashier would: focus, replace what it holds, key by key.
    void type(const QString &field, const QString &text) {
        QQuickItem *input = h.find(field);
        QVERIFY2(input, qPrintable(field));
        input->forceActiveFocus();
        QMetaObject::invokeMethod(input, "selectAll");
        for (const QChar c : text)
            QTest::keyClick(&h.view(), c.toLatin1());
    }
};

// The owner approves every waiting till through the service's operator switch.
bool approveWaitingTills(const QUrl &baseUrl) {
    QNetworkAccessManager network;
    QNetworkRequest request(baseUrl.resolved(QUrl(u"/operator/terminals/approve"_s)));
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    return finished.wait(5000) && reply->error() == QNetworkReply::NoError;
}
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void pairSignInOpenTheDrawerAndStartAgain() {
        LocalServiceProcess service;
        // Approvals come only from the operator, so the waiting step can be seen.
        QVERIFY(service.start({u"--approve-after"_s, u"0"_s}));
        TillGround ground;

        {
            EndToEndTill till(ground);
            QVERIFY(till.load());
            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pairing-form-step"_s), kStepTimeout);
            till.h.find(u"stage-pairing"_s)->setProperty("pollInterval", 200);

            QVERIFY(till.h.click(u"pairing-change-server"_s));
            till.type(u"pairing-server"_s, service.baseUrl().toString());
            till.type(u"pairing-name"_s, u"iPad front counter"_s);
            till.type(u"pairing-code"_s, u"demowait"_s);
            // The name stays as typed: the keyboard only suggests capitals.
            QCOMPARE(till.h.find(u"pairing-name"_s)->property("text").toString(), u"iPad front counter"_s);
            QVERIFY(till.h.click(u"pairing-register"_s));

            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"pairing-waiting-step"_s), kStepTimeout);
            QVERIFY(!till.h.screenshot(u"end-to-end-waiting"_s).isEmpty());
            QVERIFY(approveWaitingTills(service.baseUrl()));

            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-email"_s), kStepTimeout);
            till.type(u"sign-in-email"_s, u"cashier@demo.tavrilo.test"_s);
            till.type(u"sign-in-secret"_s, u"Cashier-demo-2024"_s);
            QVERIFY(till.h.click(u"sign-in-submit"_s));

            // The demo shop requires a drawer. A fresh till has no menu bundle yet: the one the
            // sign-in fetches closes the gate when it arrives.
            till.reachSelling(true);
            if (QTest::currentTestFailed()) return;

            QVERIFY(till.h.click(u"rail-sign-out"_s));
            QTRY_VERIFY_WITH_TIMEOUT(till.shown(u"sign-in-secret"_s), kStepTimeout);
            QML_VERIFY_CLEAN(till.h);
            till.root.registry().teardown();
        }

        // The next start: paired, nobody signed in, the cashier's PIN e-mail remembered.
        EndToEndTill again(ground);
        QVERIFY(again.load());
        QTRY_VERIFY_WITH_TIMEOUT(again.shown(u"sign-in-secret"_s), kStepTimeout);
        QTRY_VERIFY(!again.shown(u"sign-in-email"_s));
        QCOMPARE(again.h.findVisible(u"setup-subtitle"_s)->property("text").toString(),
                 u"cashier@demo.tavrilo.test"_s);
        // The shop's settings are known before the service has been asked again: the bundle kept
        // on the first day speaks for it.
        QVERIFY(again.root.registry().read(shiftsRequiredProvider).value());
        again.type(u"sign-in-secret"_s, u"1234"_s);
        QVERIFY(again.h.click(u"sign-in-submit"_s));
        // The drawer of the first day is still open on the service, which the sign-in asks.
        again.reachSelling(false);
        if (QTest::currentTestFailed()) return;
        const auto &drawer = again.root.registry().read(currentShiftProvider).state();
        QVERIFY(drawer);
        QCOMPARE(drawer->openingFloat, 5000.0);
        QCOMPARE(drawer->openedBy, std::optional(u"Cara Cashier"_s));
        QVERIFY(drawer->openSynced); // the local service holds it
        QVERIFY(drawer->serverId);
        QML_VERIFY_CLEAN(again.h);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
