#pragma once

// The order detail's actions on the fake service: the sales till (branch 3) with a plain window
// the dialogs open on, and the shown sale 42 in an OrderDetailState the test can close by
// deleting it. The returnable lines, the answers and the manager's approval are the test's to set.

#include "features/sales/order_detail_state.h"
#include "sales/sales_till.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QPointer>
#include <QTest>

#include <memory>

struct OrderActionsTill {
    using Json = nlohmann::ordered_json;

    // Sale 42: one pizza paid by card, no returns yet.
    static Json sale() {
        return jsonOf(R"({"id": 42, "order_no": "A-1042", "status": "completed", "total": 850,
            "items": [{"name": "Margherita", "quantity": 1}],
            "payments": [{"method": "card", "method_label": "Card", "amount": 850}]})");
    }

    SalesTill till;
    QmlHarness window;
    std::unique_ptr<OrderDetailState> state;

    explicit OrderActionsTill(QSize size = {1366, 768}, Json order = sale()) : window(size) {
        if (!window.loadSource("import QtQuick\nRectangle { color: \"#e8ecef\" }\n"))
            qFatal("the window did not load");
        state = std::make_unique<OrderDetailState>(std::move(order), QStringLiteral("Rs"));
    }

    QPointer<OrderDetailState> shown() { return state.get(); }
    QPointer<QQuickItem> page() { return window.root(); }
    // The page closed: the state goes with it.
    void close() { state.reset(); }

    // The service's approval of a manager PIN: with a token, or without one when `token` is empty.
    void managerApproves(const char *token) {
        Json data = {{"approver", {{"name", "Mo"}}}};
        if (*token) data["token"] = token;
        till.service.on("POST", QStringLiteral("approvals")).reply(200, {{"data", data}});
    }
    // Waits for the PIN dialog and types a PIN of the bundle's length, which submits it.
    bool typePin() {
        if (!QTest::qWaitFor([&] { return window.findVisible(QStringLiteral("manager-pin-field")); },
                             patient(10'000)))
            return false;
        for (const char key : {'0', '4', '2', '0'})
            QTest::keyClick(&window.view(), key);
        return true;
    }
    bool pinShown() { return window.findVisible(QStringLiteral("manager-pin-field")) != nullptr; }

    // Types ASCII text into a field of a dialog.
    bool typeInto(const QString &field, const QString &text) {
        if (!window.click(field)) return false;
        for (const QChar c : text)
            QTest::keyClick(&window.view(), char(c.toLatin1()));
        return true;
    }
};
