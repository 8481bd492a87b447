// Expenses against the fake service and a real local database: the choices the record sheet
// offers, an expense recorded on the service or held on the till (and with which key), the held
// ones as the till lists them, and the void.

#include "features/expenses/spend_service.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/json_of.h"
#include "support/offline_store_ground.h"
#include "support/refused_address.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Gives each test its own SpendService over a fake service and a real store, so that a test can
// script the answers, run one task and then look at both what was posted and what was held. An
// expense either reaches the service and leaves no row, or becomes an outbox row that the waiting
// list later filters by drawer. The members are built in the order they are declared: api and
// clock take parts of g, and spends takes api, the store and clock, so moving one above what it
// uses would hand over an object not yet built.
struct SpendTill {
    OfflineStoreGround g;
    FakeService service;
    TavriloApi api{g.secure};
    TrustedClock clock{g.secure, g.clock};
    SpendService spends{api, g.store, clock};

    SpendTill() {
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }

    // Nobody answers at the address: the connection is refused.
    void linkDown() { api.setBaseUrl(refusedServiceUrl()); }

    // Reads the store directly and not through SpendService::waiting, so the tests of recording do
    // not lean on the listing code.
    std::vector<OutboxSpend> held() { return awaitTask(g.store.heldSpends()); }
};

// The body as the sheet hands it over, without branch, key or time: record() adds those three to
// the post. The shift_client_uuid is what later ties a held row to its drawer.
const Json kBody = {{"expense_category_id", 4},
                    {"paid_from", "till"},
                    {"amount", 120.5},
                    {"payee", "Chai wala"},
                    {"shift_client_uuid", "drawer-1"}};

} // namespace

class TestSpendService : public QObject {
    Q_OBJECT
private slots:
    // The two lists are asked for side by side: the places go out while the heads still wait.
    void choicesAreAskedTogether() {
        SpendTill till;
        auto gate = std::make_shared<FakeGate>();
        // The heads' answer stays back until the gate opens. The stray text and the entry without
        // an id must be dropped without failing the rest.
        till.service.on("GET", u"expense-categories"_s)
            .waitFor(gate)
            .reply(200, {{"data", Json::array({{{"id", 4}, {"name", "Tea"}},
                                               "stray",
                                               {{"name", "No id"}},
                                               {{"id", 2}, {"name", "Transport"}}})}});
        till.service.on("GET", u"expenses/options"_s)
            .reply(200, {{"data",
                          {{"paid_from", Json::array({{{"value", "till"}, {"label", "Till"}},
                                                      7,
                                                      {{"value", "bank"}, {"label", "Bank"}}})}}}});
        TaskWatch<SpendChoices> asking(till.spends.choices());
        // Were the places asked for only after the heads had come, this count would stay at 0
        // behind the closed gate and the wait would time out.
        QTRY_COMPARE(till.service.count("GET", u"expenses/options"_s), 1);
        QVERIFY(!asking.isDone());
        gate->open();
        QTRY_VERIFY(asking.isDone());
        const SpendChoices choices = asking.value();
        // The order is the service's own: id 4 stays ahead of id 2, so nothing is sorted on the
        // way.
        QCOMPARE(choices.heads, (std::vector<SpendCategory>{{4, u"Tea"_s}, {2, u"Transport"_s}}));
        QCOMPARE(choices.piles, (std::vector<SpendPile>{{u"till"_s, u"Till"_s}, {u"bank"_s, u"Bank"_s}}));
    }

    void choicesOfAnotherShapeGiveNone() {
        SpendTill till;
        // Each answer succeeds but has the wrong shape: an object where the heads' list belongs,
        // and a list where the object with paid_from belongs. Neither is a failure, and the places
        // do not fall back to the till as they do offline.
        till.service.on("GET", u"expense-categories"_s).reply(200, {{"data", {{"id", 4}}}});
        till.service.on("GET", u"expenses/options"_s).reply(200, {{"data", Json::array()}});
        const SpendChoices choices = awaitTask(till.spends.choices());
        QVERIFY(choices.heads.empty());
        QVERIFY(choices.piles.empty());
    }

    void eitherFailureFailsTheChoices_data() {
        QTest::addColumn<QString>("failing");
        QTest::newRow("heads") << u"expense-categories"_s;
        QTest::newRow("places") << u"expenses/options"_s;
    }
    void eitherFailureFailsTheChoices() {
        QFETCH(QString, failing);
        SpendTill till;
        till.service.on("GET", u"expense-categories"_s).reply(200, {{"data", Json::array()}});
        till.service.on("GET", u"expenses/options"_s).reply(200, {{"data", {{"paid_from", Json::array()}}}});
        // Both addresses already answer well, and this later answer replaces one of them, so
        // exactly one request fails in each case.
        till.service.on("GET", failing).reply(403, {{"message", "Not for you."}});
        const std::optional<ApiFailure> failure = apiFailureOf(till.spends.choices());
        QVERIFY(failure);
        QCOMPARE(failure->message, u"Not for you."_s);
    }

    void offlineChoicesAreTheBundlesHeadsAndTheTill() {
        CachedMenuBundle bundle;
        bundle.data = {{"expense_categories", Json::array({{{"id", 1}, {"name", "Tea"}}, "x"})}};
        const SpendChoices choices = SpendService::offlineChoices(&bundle);
        QCOMPARE(choices.heads, (std::vector<SpendCategory>{{1, u"Tea"_s}}));
        QCOMPARE(choices.piles, (std::vector<SpendPile>{{u"till"_s, u"Till"_s}}));
        // A value that is not a list gives no heads, and no bundle at all still leaves one place,
        // the till, to pay from.
        bundle.data = {{"expense_categories", "none"}};
        QVERIFY(SpendService::offlineChoices(&bundle).heads.empty());
        QCOMPARE(SpendService::offlineChoices(nullptr).piles.size(), std::size_t(1));
    }

    // The post carries the branch, and a key and a time made before it went out.
    void anExpenseTakenIsPostedWithItsKey() {
        SpendTill till;
        till.service.on("POST", u"expenses"_s).reply(201, {{"data", {{"id", 9}}}});
        // Read before the post so that rung_at can be compared exactly; the check holds only while
        // the clock gives the same time to both readings.
        const UtcTime takenAt = till.clock.now();
        QCOMPARE(awaitTask(till.spends.record(kBody, 3, u"Tea"_s, true)), SpendRecorded::sent);
        const Json sent = till.service.last().json;
        Json expected = kBody;
        expected["branch_id"] = 3;
        // The key is new on every run, so it is copied from the post into the expected body and
        // its shape is checked separately below.
        expected["client_uuid"] = sent.value("client_uuid", "");
        expected["rung_at"] = toIsoUtcText(takenAt).toStdString();
        COMPARE_JSON(sent, expected);
        // The third group must begin with 4, the mark of a version 4 UUID, and the fourth with a,
        // which is narrower than the 8, 9, a or b the standard allows.
        QVERIFY(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}$"_s)
                    .match(QString::fromStdString(sent["client_uuid"].get<std::string>()))
                    .hasMatch());
        QVERIFY(till.held().empty());
    }

    // Held on a failure the till falls back on, under the key the post carried, so the sync
    // pass's resend of an expense whose answer was lost is recognised; shown on any other.
    void whatAFailedPostLeaves_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("answer");
        QTest::addColumn<bool>("held");
        // Status 0 is this table's own sign for no connection; the test takes the link down
        // instead of scripting an answer.
        QTest::newRow("connection refused") << 0 << Json::object() << true;
        QTest::newRow("server error") << 503 << Json::object() << true;
        // A 401 is held while a 403 is shown: the first turns on the sign-in, the second refuses
        // the expense itself.
        QTest::newRow("session refused") << 401 << Json{{"message", "Sign in again."}} << true;
        // A success whose answer can't be read as an object does not confirm the expense, so it is
        // kept for a resend under the same key.
        QTest::newRow("not a JSON object") << 200 << Json::array() << true;
        QTest::newRow("refused") << 422 << Json{{"message", "Amount too large."}} << false;
        QTest::newRow("not allowed") << 403 << Json{{"message", "Not for you."}} << false;
        QTest::newRow("day closed") << 409 << Json{{"code", "business_day_closed"}, {"message", "Closed."}}
                                    << false;
    }
    void whatAFailedPostLeaves() {
        QFETCH(int, status);
        QFETCH(Json, answer);
        QFETCH(bool, held);
        SpendTill till;
        if (status == 0) {
            till.linkDown();
        } else {
            till.service.on("POST", u"expenses"_s).reply(status, answer);
        }
        const UtcTime takenAt = till.clock.now();
        auto recording = till.spends.record(kBody, 3, u"Tea"_s, true);
        if (!held) {
            // A refusal goes back to the caller with the service's message and leaves no row, so
            // the sync pass has nothing to send again.
            const std::optional<ApiFailure> failure = apiFailureOf(std::move(recording));
            QVERIFY(failure);
            QCOMPARE(failure->message, QString::fromStdString(answer["message"].get<std::string>()));
            QVERIFY(till.held().empty());
            return;
        }
        QCOMPARE(awaitTask(std::move(recording)), SpendRecorded::held);
        const std::vector<OutboxSpend> rows = till.held();
        QCOMPARE(rows.size(), std::size_t(1));
        const OutboxSpend &row = rows.front();
        // The stored payload is the sheet's body unchanged. Branch, key and time sit in fields of
        // their own, and the amount and payee are also copied out of the body.
        COMPARE_JSON(jsonOf(row.payload.toStdString()), kBody);
        QCOMPARE(row.branchId, 3);
        QCOMPARE(row.amount, 120.5);
        QCOMPARE(row.categoryName, std::optional(u"Tea"_s));
        QCOMPARE(row.payee, std::optional(u"Chai wala"_s));
        QCOMPARE(row.rungAt.instant(), takenAt);
        // With the connection refused no request reached the fake service, so there is no post to
        // compare the row's key and time with.
        if (status != 0) {
            const Json sent = till.service.last().json;
            QCOMPARE(row.clientUuid, QString::fromStdString(sent["client_uuid"].get<std::string>()));
            QCOMPARE(toIsoUtcText(row.rungAt.instant()),
                     QString::fromStdString(sent["rung_at"].get<std::string>()));
        }
    }

    void offlineAnExpenseIsHeldWithoutAsking() {
        SpendTill till;
        Json body = kBody;
        body.erase("payee");
        // The last argument says whether to try the service at all. With false the expense goes
        // straight to the store, and a missing payee or category name is kept as no value, not as
        // an empty text.
        QCOMPARE(awaitTask(till.spends.record(body, 3, std::nullopt, false)), SpendRecorded::held);
        QVERIFY(till.service.requests().isEmpty());
        const std::vector<OutboxSpend> rows = till.held();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().payee, std::nullopt);
        QCOMPARE(rows.front().categoryName, std::nullopt);
    }

    // Every held expense is listed, beyond the push's batch of 50; a drawer lists its own only.
    void heldExpensesAreListedWhole() {
        SpendTill till;
        for (int i = 0; i < 60; ++i) {
            // Of the 60 rows, the odd numbers 1 to 57 make 29 for drawer-1, the even numbers 0 to
            // 58 make 30 for drawer-2, and row 59 names no drawer. That last one shows up only
            // when no drawer is asked for.
            const Json payload = i == 59 ? Json{{"amount", 1}}
                                 : i % 2 ? Json{{"amount", 1}, {"shift_client_uuid", "drawer-1"}}
                                         : Json{{"amount", 1}, {"shift_client_uuid", "drawer-2"}};
            awaitTask(till.g.store.holdSpend(1, 3, std::nullopt, u"s%1"_s.arg(i), std::nullopt, payload,
                                             till.g.at(i)));
        }
        QCOMPARE(awaitTask(till.spends.waiting(std::nullopt)).size(), std::size_t(60));
        QCOMPARE(awaitTask(till.spends.waiting(u"drawer-1"_s)).size(), std::size_t(29));
        QCOMPARE(awaitTask(till.spends.waiting(u"drawer-3"_s)).size(), std::size_t(0));
    }

    void aPayloadThatIsNoObjectBelongsToNoDrawer_data() {
        QTest::addColumn<QString>("payload");
        QTest::newRow("not JSON") << u"{shift"_s;
        QTest::newRow("a list") << uR"(["drawer-1"])"_s;
        QTest::newRow("no key") << uR"({"amount":1})"_s;
        QTest::newRow("not a text") << uR"({"shift_client_uuid":5})"_s;
    }
    void aPayloadThatIsNoObjectBelongsToNoDrawer() {
        QFETCH(QString, payload);
        OutboxSpend row;
        row.payload = payload;
        // A payload that can't be read gives no drawer and raises no error, so one bad row can't
        // stop the whole list from being filtered.
        QCOMPARE(SpendService::shiftOf(row), std::nullopt);
        row.payload = uR"({"shift_client_uuid":"drawer-1"})"_s;
        QCOMPARE(SpendService::shiftOf(row), std::optional(u"drawer-1"_s));
    }

    void theServiceListAndTheVoid() {
        SpendTill till;
        till.service.on("GET", u"expenses"_s)
            .reply(200, {{"data", Json::array({{{"id", 1}, {"amount", 5}}, "stray", {{"amount", 6}}})}});
        // The query pairs are passed on as given. Of the three entries only the first is a row:
        // the text is skipped, and so is the object without an id.
        const std::vector<Spend> listed =
            awaitTask(till.spends.listed({{u"branch_id"_s, u"3"_s}, {u"per_page"_s, u"100"_s}}));
        QCOMPARE(listed.size(), std::size_t(1));
        QCOMPARE(till.service.last().queryValue(u"per_page"_s), u"100"_s);

        till.service.on("POST", u"expenses/1/void"_s).reply(200, {{"data", {{"id", 1}}}});
        awaitTask(till.spends.voidSpend(1, u"Typed twice"_s));
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        COMPARE_JSON(till.service.last().json, (Json{{"reason", "Typed twice"}}));
        // A refused void fails the task with the service's message, so the caller can show why the
        // expense still stands.
        till.service.on("POST", u"expenses/2/void"_s).reply(422, {{"message", "Already voided."}});
        const std::optional<ApiFailure> failure = apiFailureOf(till.spends.voidSpend(2, u"x"_s));
        QVERIFY(failure);
        QCOMPARE(failure->message, u"Already voided."_s);
    }
};

QTEST_MAIN(TestSpendService)
#include "tst_spend_service.moc"
