#include "support/metatypes.h"
// A sale charged on a till that does not sell offline, whose answer was lost or was not the
// service's: the sheet says it cannot tell whether the sale was saved, and the sale's key is kept
// (across a closed sheet, a cleared cart and a restart) until the service's answer holds the sale
// or refuses it, so the same order charged again cannot be taken twice.

#include "data/db/unknown_outcomes.h"
#include "features/cart/cart_panel_controller.h"
#include "pay_hold_till.h"
#include "screen_kit/notices/notice_messenger.h"
#include "support/json_of.h"

#include <QTest>

#include <algorithm>
#include <map>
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

    // Sale 1's answer is lost after the service took it and the cashier clears the cart; the next
    // customer buys the same burger. That is a sale of its own under a key of its own: sent under
    // sale 1's key it would be answered with sale 1, one sale standing for two customers' money.
    // Sale 1 is settled by itself under its own key, sent again as it went, and the till says what
    // became of it.
    void theNextCustomersSameOrderIsASaleOfItsOwn_data() {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("told");
        QTest::newRow("the service had taken it")
            << true << u"The Rs 500.00 sale the service did not answer was saved: order LS-0069."_s;
        QTest::newRow("the service had not") << false
                                             << u"The Rs 500.00 sale the service did not answer was not "
                                                u"saved: This product is no longer sold. "
                                                u"Charge it again if it is still owed."_s;
    }
    void theNextCustomersSameOrderIsASaleOfItsOwn() {
        QFETCH(bool, taken);
        QFETCH(QString, told);
        auto till = onlineOnly(nullptr);
        // The service answers a key it took with the sale it took under it. Sale 1's key: taken
        // before its answer was lost, or lost on the way and refused when it comes again.
        std::map<std::string, int> sales;
        std::string firstKey;
        till->service.on("POST", u"orders"_s).handle([&](const ReceivedRequest &request) {
            const std::string key = request.json.value("client_uuid", std::string());
            if (firstKey.empty()) {
                firstKey = key;
                if (taken) sales.emplace(key, 69);
                return FakeReply::dropped();
            }
            if (!sales.contains(key)) {
                if (key == firstKey)
                    return FakeReply::json(422, {{"message", "This product is no longer sold."}});
                sales.emplace(key, 69 + int(sales.size()));
            }
            const int id = sales[key];
            return FakeReply::json(201, {{"data",
                                          {{"id", id},
                                           {"order_no", "LS-00" + std::to_string(id)},
                                           {"status", "completed"},
                                           {"total", 500}}}});
        });
        till->ring(1);
        till->quoteAt(500);
        QCOMPARE(chargeOnce(*till)->error(), saleNotKnown);
        const QString first = lastKey(*till);
        till->cart().clear();

        till->ring(1);
        auto sheet = chargeOnce(*till);
        QVERIFY(sheet->paid());
        QCOMPARE(sheet->orderNo(), taken ? u"LS-0070"_s : u"LS-0069"_s);
        const QList<ReceivedRequest> saves = till->service.requestsTo("POST", u"orders"_s);
        QCOMPARE(std::ranges::count_if(saves,
                                       [&](const ReceivedRequest &save) {
                                           return QString::fromStdString(
                                                      save.json.value("client_uuid", std::string())) != first;
                                       }),
                 1);
        QTRY_COMPARE(till->registry->read(noticeMessengerProvider).message(), told);
        QCOMPARE(till->service.requestsTo("POST", u"orders"_s).size(), 3);
    }

    // The key outlives a closed sheet: the cart still carries the sale, and Charge sends it again
    // under its key. A cleared cart (whose question warns that the sale may already be paid) or a
    // till started again lets it go: what is rung next is a sale of its own, whatever it holds, and
    // the kept sale is settled by itself under its key, once.
    void aKeptSaleGoesOnlyUnderItsOwnKey_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the sheet closed") << u"closed"_s;
        QTest::newRow("the cart cleared") << u"cleared"_s;
        QTest::newRow("the till started again") << u"restarted"_s;
    }
    void aKeptSaleGoesOnlyUnderItsOwnKey() {
        QFETCH(QString, how);
        KeptTill kept;
        auto till = onlineOnly(&kept);
        till->ring(1);
        till->quoteAt(500);
        QCOMPARE(chargeOnce(*till)->error(), saleNotKnown);
        const QString first = lastKey(*till);

        if (how == u"cleared") {
            QCOMPARE(cartPanelOf(till->cart().cart(), {}, true).clearText,
                     u"1 item(s) come off the screen. This sale may already be paid: the service did not "
                     u"answer when it was charged. The till asks the service again by itself and says what "
                     u"became of it."_s);
            till->cart().clear();
            QCOMPARE(cartPanelOf(till->cart().cart(), {}, true).clearText,
                     u"0 item(s) come off the screen. Nothing has been paid for."_s);
            till->ring(1);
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
        QVERIFY(till->cart().cart().isEmpty());
        const auto sentUnder = [&](bool firstKey) {
            const QList<ReceivedRequest> saves = till->service.requestsTo("POST", u"orders"_s);
            return std::ranges::count_if(saves, [&](const ReceivedRequest &save) {
                return (QString::fromStdString(save.json.value("client_uuid", std::string())) == first) ==
                       firstKey;
            });
        };
        // Settled, nothing of the sale is kept, and its key goes no more.
        QTRY_VERIFY(awaitTask(till->registry->read(unknownOutcomesProvider).allUnder(UnknownOutcomes::sales))
                        .empty());
        QCOMPARE(sentUnder(true), how == u"restarted" ? 1 : 2);
        QCOMPARE(sentUnder(false), how == u"closed" ? 0 : 1);
    }
};

QTEST_MAIN(TestPaySheetUnknownSale)
#include "tst_pay_sheet_unknown_sale.moc"
