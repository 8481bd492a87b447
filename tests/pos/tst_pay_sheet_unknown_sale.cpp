#include "support/metatypes.h"
// A sale charged on a till that does not sell offline, whose answer was lost or was not the
// service's: the sheet says it cannot tell whether the sale was saved, and the sale's key is kept
// (across a closed sheet, a cleared cart and a restart) until the service's answer holds the sale
// or refuses it, so the same order charged again cannot be taken twice.

#include "features/cart/cart_panel_controller.h"
#include "pay_hold_till.h"
#include "support/json_of.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// The same till as the held sales', but not selling offline.
Json onlineTill() {
    Json till = PayHoldTill::offlineTill;
    till["offline_selling"] = false;
    return till;
}

const QString saleNotKnown =
    u"The service did not answer, so this till cannot tell whether the sale was saved. Tap Charge again: "
    u"it is sent under the same number and cannot be taken twice."_s;

// The service holds the sale LS-0069 (a key taken once is answered with the same sale).
FakeReply savedSale() {
    return FakeReply::json(
        201, {{"data", {{"id", 69}, {"order_no", "LS-0069"}, {"status", "completed"}, {"total", 500}}}});
}

QString lastKey(PayHoldTill &till) {
    const QList<ReceivedRequest> saves = till.service.requestsTo("POST", u"orders"_s);
    return saves.isEmpty() ? QString()
                           : QString::fromStdString(saves.last().json.value("client_uuid", std::string()));
}

std::unique_ptr<PayHoldTill> onlineOnly(KeptTill *kept) {
    return std::make_unique<PayHoldTill>(Json{{"kitchen.enabled", true}}, onlineTill(), Json::array(), kept);
}

// Charges the cart on a new sheet and waits for the save to end.
std::unique_ptr<PaySheetController> chargeOnce(PayHoldTill &till) {
    auto sheet = till.openPriced();
    sheet->charge();
    if (!QTest::qWaitFor([&] { return !sheet->saving() && (sheet->paid() || !sheet->error().isEmpty()); },
                         patient(20'000)))
        qFatal("the charge did not end");
    return sheet;
}
} // namespace

class TestPaySheetUnknownSale : public QObject {
    Q_OBJECT

private slots:
    // No answer, a failing service or a page that is not the service's say nothing of the sale:
    // the sheet says so and Charge sends it again under the same key, which finds it. A refusal is
    // an answer: its sentence stands.
    void aLostAnswerIsNotKnown_data() {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("no answer") << FakeReply::dropped() << saleNotKnown;
        QTest::newRow("a 503") << FakeReply::json(503) << saleNotKnown;
        QTest::newRow("a portal's page")
            << FakeReply::raw(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html")
            << saleNotKnown;
        QTest::newRow("no body") << FakeReply::json(204) << saleNotKnown;
        QTest::newRow("refused") << FakeReply::json(422, {{"message", "This product is no longer sold."}})
                                 << u"This product is no longer sold."_s;
    }
    void aLostAnswerIsNotKnown() {
        QFETCH(FakeReply, answer);
        QFETCH(QString, error);
        auto till = onlineOnly(nullptr);
        till->service.on("POST", u"orders"_s).handle([answer](const ReceivedRequest &) { return answer; });
        till->ring(1);
        till->quoteAt(500);
        auto sheet = chargeOnce(*till);
        QCOMPARE(sheet->error(), error);
        QVERIFY(!sheet->paid());
        QVERIFY(till->outbox().empty());
        QCOMPARE(till->cart().cart().lines.size(), std::size_t(1));
        const QString first = lastKey(*till);
        QVERIFY(!first.isEmpty());

        till->service.on("POST", u"orders"_s).handle([](const ReceivedRequest &) { return savedSale(); });
        sheet->charge();
        QTRY_VERIFY(sheet->paid());
        QCOMPARE(sheet->orderNo(), u"LS-0069"_s);
        QCOMPARE(lastKey(*till), first);
    }

    // A sale whose key cannot be kept on the till does not go: were its answer lost, nothing here
    // would know the key to find it under, and the same order charged again would be a second sale.
    void aSaleWhoseKeyCannotBeKeptDoesNotGo() {
        auto till = onlineOnly(nullptr);
        till->ring(1);
        till->quoteAt(500);
        auto sheet = till->openPriced();
        awaitTask(till->database->close());
        till->database = nullptr;
        sheet->charge();
        QTRY_VERIFY(!sheet->saving() && !sheet->error().isEmpty());
        QCOMPARE(sheet->error(), PaySheetController::unexpectedMessage);
        QVERIFY(!sheet->paid());
        QCOMPARE(till->service.count("POST", u"orders"_s), 0);
        QCOMPARE(till->cart().cart().lines.size(), std::size_t(1));
    }

    // The key outlives a closed sheet, a cleared cart (whose question warns that the sale may
    // already be paid) and a restart: the same order charged again goes under it and finds the
    // sale. Another order is another sale, and once the service has answered, the same order rung
    // again is a new sale too.
    void theSameOrderGoesUnderTheKeptKey_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the sheet closed") << u"closed"_s;
        QTest::newRow("the cart cleared") << u"cleared"_s;
        QTest::newRow("the till started again") << u"restarted"_s;
        QTest::newRow("another order rung") << u"another"_s;
    }
    void theSameOrderGoesUnderTheKeptKey() {
        QFETCH(QString, how);
        KeptTill kept;
        auto till = onlineOnly(&kept);
        till->ring(1);
        till->quoteAt(500);
        QCOMPARE(chargeOnce(*till)->error(), saleNotKnown);
        const QString first = lastKey(*till);

        if (how == u"cleared" || how == u"another") {
            QCOMPARE(cartPanelOf(till->cart().cart(), {}, true).clearText,
                     u"1 item(s) come off the screen. This sale may already be paid: the service did not "
                     u"answer when it was charged. Ring the same order again and charge it: it is found, "
                     u"not taken twice."_s);
            till->cart().clear();
            QCOMPARE(cartPanelOf(till->cart().cart(), {}, true).clearText,
                     u"0 item(s) come off the screen. Nothing has been paid for."_s);
            till->ring(how == u"another" ? 4 : 1);
        }
        if (how == u"restarted") {
            till.reset();
            till = onlineOnly(&kept);
            till->ring(1);
            till->quoteAt(500);
        }
        till->service.on("POST", u"orders"_s).handle([](const ReceivedRequest &) { return savedSale(); });
        auto sheet = chargeOnce(*till);
        QVERIFY(sheet->paid());
        QCOMPARE(lastKey(*till) == first, how != u"another");
        QVERIFY(till->cart().cart().isEmpty());
        sheet.reset();
        if (how == u"another") return;

        // Known now: the same order rung again is a sale of its own.
        till->ring(1);
        QVERIFY(chargeOnce(*till)->paid());
        QVERIFY(lastKey(*till) != first);
    }
};

QTEST_MAIN(TestPaySheetUnknownSale)
#include "tst_pay_sheet_unknown_sale.moc"
