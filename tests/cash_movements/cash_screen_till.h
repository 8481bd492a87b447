/*
 * Builds a whole till around the cash screen and drives that screen the way a cashier would. The
 * constructor takes care of everything beneath the screen, in an order that counts: the bundle's
 * answer is set before the bundle is read, the printer listens before its port is saved, and the
 * drawer is stored before it becomes the current shift. The screen itself loads only in show(), so
 * a test can still set further answers, such as serveMoves(), before it. The remaining methods
 * look items up by name in the loaded window and read, tap or type into them, so they belong after
 * show().
 */
#pragma once

// A till for the cash screen tests: paired as "Front till" (7) at branch 3, a cashier "Ayesha"
// signed in, a drawer "d-1" open (on the service as 41 unless told otherwise), a receipt printer
// played by the fake printer, the shop's cash reasons in the bundle, and the cash screen shown.

#include "core/app_state.h"
#include "core/link_monitor.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "features/auth/session.h"
#include "features/cash_movements/cash_movement_service.h"
#include "features/cash_movements/cash_movement_sheet_form.h"
#include "features/cash_movements/cash_movements_screen_controller.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/fake_service_till.h"
#include "support/qml_harness.h"

#include <QTest>

struct CashScreenTill : FakeServiceTill {
    using Json = nlohmann::ordered_json;

    fake_printer::FakePrinter printer;
    QmlHarness h{{1366, 768}};

    // "Float top-up" goes in only, "Change run" out only, "Correction" both ways.
    static Json reasons() {
        // "Correction" leaves the direction key out altogether, and a reason without one allows
        // both directions.
        return Json::array({{{"id", 4}, {"name", "Float top-up"}, {"direction", "in"}},
                            {{"id", 9}, {"name", "Change run"}, {"direction", "out"}},
                            {{"id", 11}, {"name", "Correction"}}});
    }

    // A null `serverId` gives a drawer that only the till knows of. `settings` and `reasonList` go
    // into the bundle as they are, and without `withPrinter` no receipt printer is saved at all.
    explicit CashScreenTill(std::optional<std::int64_t> serverId = 41, Json settings = Json::object(),
                            bool withPrinter = true, Json reasonList = reasons()) {
        pair(Json{{"id", 7}, {"name", "Front till"}, {"branch_id", 3}, {"branch", "Westlands"}});
        Session session;
        session.userName = QStringLiteral("Ayesha");
        session.role = QStringLiteral("cashier");
        registry->set(sessionProvider, std::optional(session));
        registry->set(cashierNameProvider, std::optional<QString>(QStringLiteral("Ayesha")));
        // Set before the bundle provider is read below, so a load that starts with that read finds
        // its answer.
        service.on("GET", QStringLiteral("pos/offline-bundle"))
            .reply(200, {{"data",
                          {{"version", "v1"},
                           {"generated_at", toIsoUtcText(clock->now()).toStdString()},
                           {"settings", settings},
                           {"cash_movement_reasons", reasonList}}}});
        BundleHolder &bundle = registry->read(bundleProvider);
        // Waits only for the loading to end, whichever way it ends. A constructor cannot make the
        // calling test return, so a failed set-up stops the program through qFatal.
        if (!QTest::qWaitFor([&] { return bundle.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the bundle did not settle");
        if (withPrinter) {
            // Listening comes first because the saved printer takes its port from the fake one.
            if (!printer.listen()) qFatal("the fake printer could not listen");
            LocalPrinter receipt{.id = QStringLiteral("r1"),
                                 .name = QStringLiteral("Counter"),
                                 .role = PrinterRole::receipt,
                                 .host = QStringLiteral("127.0.0.1"),
                                 .port = printer.port()};
            awaitTask(registry->read(localPrintersProvider).save(receipt));
        }
        auto row = LocalShiftsCompanion::insert(QStringLiteral("d-1"), 3, 7, clock->now());
        row.terminalName = QStringLiteral("Front till");
        row.openedBy = QStringLiteral("Ayesha");
        row.serverId = serverId;
        // Follows the id: 41 marks the opening as sent, null leaves it still to be sent.
        row.openSynced = serverId.has_value();
        awaitTask(store().saveShift(row));
        // Read back from the store, so the current shift is the saved row and not a second copy
        // built by hand.
        registry->read(currentShiftProvider).replace(awaitTask(store().shiftFor(QStringLiteral("d-1"))));
    }

    // The service's drawer lists these movements.
    void serveMoves(const Json &moves) {
        service.on("GET", QStringLiteral("cash-movements")).reply(200, {{"data", moves}});
    }

    // False when the QML does not load or the controller is still loading at the end of the wait.
    // True says that loading is over, not that the listing succeeded.
    bool show() {
        if (!h.load(QStringLiteral("features/cash_movements/CashMovementsScreen.qml"))) return false;
        return QTest::qWaitFor([&] { return controller() && !controller()->loading(); }, patient(60'000));
    }
    CashMovementsScreenController *controller() {
        return h.root() ? h.root()->property("controller").value<CashMovementsScreenController *>() : nullptr;
    }
    // Null while no sheet form is in the window, which openSheet() relies on for its wait.
    CashMovementSheetForm *form() { return h.view().contentItem()->findChild<CashMovementSheetForm *>(); }
    bool shown(const QString &name) { return h.findVisible(name) != nullptr; }
    // A missing item reads as "<no cash-save>", say, so a failed comparison names what was not
    // there.
    QString text(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    // An inline notice's message; empty while it is not shown.
    QString message(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("message").toString() : QString();
    }
    // False for a hidden item as well as a disabled one; shown() tells the two apart.
    bool enabled(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item && item->isEnabled();
    }
    // The field must exist, since it is used without a null check, and `typed` must stay within
    // Latin-1 for the keys to match it.
    void type(const QString &field, const QString &typed) {
        h.find(field)->forceActiveFocus();
        for (const QChar c : typed)
            QTest::keyClick(&h.view(), c.toLatin1());
    }
    // Opens the sheet from "cash-in" or "cash-out" and waits for it.
    bool openSheet(const QString &button) {
        if (!h.click(button)) return false;
        return QTest::qWaitFor([&] { return form() && shown(QStringLiteral("cash-save")); }, patient(60'000));
    }
    // Taps the reason chip that reads `name`.
    bool chooseReason(const QString &name) {
        // Looks at cash-reason-0 to cash-reason-3, enough for the three of reasons(). A longer
        // list needs a higher bound, or its later chips are not found.
        for (int i = 0; i < 4; ++i) {
            const QString chip = QStringLiteral("cash-reason-%1").arg(i);
            if (shown(chip) && text(chip) == name) return h.click(chip);
        }
        return false;
    }
    QString notice() { return registry->read(noticeMessengerProvider).message(); }
};
