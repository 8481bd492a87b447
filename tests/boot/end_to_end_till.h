#pragma once

// The whole application on a test ground, pointed at the local service program: the window shows
// what the host program shows, and the test drives it as a cashier would, by taps and keys.

#include "core/app_restart.h"
#include "core/stored_image_provider.h"
#include "domain/menu_bundle.h"
#include "features/shifts/current_shift.h"
#include "support/local_service_process.h"
#include "support/till_ground.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

inline constexpr int kStepTimeout = 20'000;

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
    bool load() { return h.load(QStringLiteral("app/AppRoot.qml")); }

    QQuickItem *shown(const QString &name) const { return h.findVisible(name); }
    // The pay sheet is a popup, not an item of the scene, so `shown` never finds it.
    bool paySheetOpen() {
        const QObject *sheet = h.view().contentItem()->findChild<QObject *>(QStringLiteral("pay-sheet"));
        return sheet && sheet->property("opened").toBool();
    }
    // "Next sale" on the paid view, and the sheet gone.
    void nextSale() {
        QVERIFY(paySheetOpen());
        QVERIFY(h.click(QStringLiteral("paid.next")));
        QTRY_VERIFY_WITH_TIMEOUT(!paySheetOpen(), kStepTimeout);
    }
    QString textOf(const QString &name) const {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    // After a sign-in, once the menu bundle and the drawer the sign-in asked for have arrived: the
    // open-drawer screen when the shop's gate asks for a drawer (its float typed and sent), then
    // the selling stage.
    void reachSelling(bool drawerAsked) {
        const auto stageShown = [this] {
            return shown(QStringLiteral("open-shift-amount")) || shown(QStringLiteral("stage-selling"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(stageShown(), kStepTimeout);
        Registry &registry = root.registry();
        QTRY_VERIFY_WITH_TIMEOUT(registry.read(bundleProvider).status() != LoadStatus::loading &&
                                     !registry.read(currentShiftProvider).isSettling(),
                                 kStepTimeout);
        QCOMPARE(registry.read(bundleProvider).status(), LoadStatus::value);
        QTRY_VERIFY_WITH_TIMEOUT(stageShown(), kStepTimeout);
        QCOMPARE(shown(QStringLiteral("open-shift-amount")) != nullptr, drawerAsked);
        if (drawerAsked) {
            QVERIFY(!h.screenshot(QStringLiteral("end-to-end-open-drawer")).isEmpty());
            type(QStringLiteral("open-shift-amount"), QStringLiteral("5000"));
            QVERIFY(h.click(QStringLiteral("open-shift-submit")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("stage-selling")), kStepTimeout);
    }
    // A fresh till paired with a code the service approves at once, the demo cashier (or the
    // person given) signed in with her password and the drawer opened with 5000: the till sells.
    void pairAndStartSelling(const QUrl &service,
                             const QString &email = QStringLiteral("cashier@demo.tavrilo.test"),
                             const QString &password = QStringLiteral("Cashier-demo-2024")) {
        pairAndSignIn(service, QStringLiteral("Front counter"), email, password);
        if (QTest::currentTestFailed()) return;
        reachSelling(true);
    }
    // A fresh device named `name` paired with a code the service approves at once, and `email`
    // signed in with `password`; what the boot shows next is the caller's.
    void pairAndSignIn(const QUrl &service, const QString &name, const QString &email,
                       const QString &password) {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("pairing-form-step")), kStepTimeout);
        h.find(QStringLiteral("stage-pairing"))->setProperty("pollInterval", 200);
        QVERIFY(h.click(QStringLiteral("pairing-change-server")));
        type(QStringLiteral("pairing-server"), service.toString());
        type(QStringLiteral("pairing-name"), name);
        type(QStringLiteral("pairing-code"), QStringLiteral("demoauto"));
        QVERIFY(h.click(QStringLiteral("pairing-register")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("sign-in-email")), kStepTimeout);
        type(QStringLiteral("sign-in-email"), email);
        type(QStringLiteral("sign-in-secret"), password);
        QVERIFY(h.click(QStringLiteral("sign-in-submit")));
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
    // A keyboard-wedge scanner: the code's digits and Enter, as fast as the keys go.
    void scan(const QString &code) {
        for (const QChar c : code)
            QTest::keyClick(&h.view(), c.toLatin1());
        QTest::keyClick(&h.view(), Qt::Key_Return);
    }
    // Taps the segment of a segmented control that reads `label`.
    bool pickSegment(const QString &control, const QString &label) {
        for (int i = 0;; ++i) {
            QQuickItem *segment = h.find(QStringLiteral("%1-%2").arg(control).arg(i));
            if (!segment) return false;
            if (segment->property("text").toString() == label)
                return h.click(QStringLiteral("%1-%2").arg(control).arg(i));
        }
    }
};

// A call to the local service's operator endpoint ("terminals/approve", "switches"), answered 200.
inline bool operatorCall(const QUrl &baseUrl, const QString &path, const QByteArray &body = {}) {
    QNetworkAccessManager network;
    QNetworkRequest request(baseUrl.resolved(QUrl(QStringLiteral("/operator/") + path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    return finished.wait(patient(5000)) && reply->error() == QNetworkReply::NoError;
}

// Cuts the link as a dead network would: every call of the till is dropped unanswered.
inline bool cutTheLink(const QUrl &baseUrl, bool cut) {
    return operatorCall(baseUrl, QStringLiteral("switches"),
                        cut ? QByteArray(R"({"refuse": true})") : QByteArray(R"({"refuse": false})"));
}
