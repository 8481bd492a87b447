// The cash in / out screen and its sheet against the fake service and a fake receipt printer: the
// drawer's list with its totals and marks, the offline notice, recording a movement (online or
// held) with its slip and drawer kick, the amount and reason the save waits for, and a change
// with a manager's approval.

#include "cash_screen_till.h"
#include "support/json_of.h"
#include "support/wide_ids.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The length is passed because the third byte is zero: measured as a C string the array would end
// after two bytes, and the contains(kKick) checks would match on less than the whole command.
const QByteArray kKick("\x1b\x70\x00\x19\xfa", 5);

// One movement as the service would send it, used for list answers and for replies to a POST or
// PUT. The direction picks the reason with its id: "in" gives Float top-up with 4, anything else
// gives Change run with 9, so a test that needs another reason must overwrite both fields.
Json serviceMove(int id, const char *uuid, const char *direction, const char *amount, bool mayEdit,
                 bool edited = false) {
    Json move = {{"id", id},
                 {"client_uuid", uuid},
                 {"movement_no", "CM-" + std::to_string(id)},
                 {"direction", direction},
                 {"amount", amount},
                 {"reason", std::string(direction) == "in" ? "Float top-up" : "Change run"},
                 {"cash_movement_reason_id", std::string(direction) == "in" ? 4 : 9},
                 {"note", "Till 2"},
                 {"recorded_by", "Ayesha"},
                 {"may_edit", mayEdit},
                 {"rung_at", "2023-11-14T09:05:00Z"}};
    // The key is left out altogether for an unedited movement, so the "edited" mark on a row rests
    // on its being there.
    if (edited) move["edited_at"] = "2023-11-14T10:00:00Z";
    return move;
}

// The text of one part of a listed row, counted from 0 at the top: index 2 with "amount" reads the
// item named "cash-move-2-amount".
QString rowText(CashScreenTill &t, int index, const char *part) {
    return t.text(u"cash-move-%1-%2"_s.arg(index).arg(QLatin1StringView(part)));
}

} // namespace

// Each test builds its own till, sets the service's answers and the held rows, and only then calls
// show(), since the screen reads them as it opens. It then works the sheet or the rows and checks
// both sides: what the screen says, and what reached the service, the store or the printer. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row.
class TestCashScreen : public QObject {
    Q_OBJECT
private slots:
    // The list newest first with the totals over every movement, waiting ones included; the
    // pencil only on a movement the service allows to be changed while the link is up.
    void theDrawersMovements() {
        CashScreenTill t;
        // Both movements carry the same rung_at, so their order on the screen, u-2 above u-1,
        // cannot come from the time alone.
        t.serveMoves(Json::array(
            {serviceMove(1, "u-1", "in", "100", true, true), serviceMove(2, "u-2", "out", "20.5", false)}));
        awaitTask(t.store().holdCashMovement(50, 3, u"u-3"_s, u"out"_s, std::nullopt, 9, u"Change run"_s,
                                             u"Ayesha"_s, t.clock->now(), u"d-1"_s));
        // The failure is marked on a row that is already held, so the hold must come first. The
        // movement then shows the refusal's words and still counts as waiting.
        awaitTask(t.store().markCashMovementPushFailed(u"u-3"_s, u"The drawer is closed."_s));
        // Listed once: the service has it, its outbox row not yet dropped.
        awaitTask(t.store().holdCashMovement(100, 3, u"u-1"_s, u"in"_s, std::nullopt, 4, u"Float top-up"_s,
                                             std::nullopt, t.clock->now(), u"d-1"_s));
        QVERIFY(t.show());

        // The 100 of u-1 is both in the service's list and in the outbox, and is added once;
        // counted from both it would be 200. The total out is the held 50 plus the served 20.5,
        // which makes 70.50.
        QCOMPARE(t.text(u"cash-total-in-amount"_s), u"Rs 100.00"_s);
        QCOMPARE(t.text(u"cash-total-out-amount"_s), u"Rs 70.50"_s);
        QCOMPARE(rowText(t, 0, "title"), u"Cash out · Change run"_s);
        QCOMPARE(rowText(t, 0, "amount"), u"-Rs 50.00"_s);
        QCOMPARE(rowText(t, 0, "error"), u"The drawer is closed."_s);
        QVERIFY(t.shown(u"cash-move-0-waiting"_s));
        QVERIFY(!t.shown(u"cash-move-0-change"_s));
        QCOMPARE(rowText(t, 1, "amount"), u"-Rs 20.50"_s);
        QVERIFY(!t.shown(u"cash-move-1-change"_s));
        QCOMPARE(rowText(t, 2, "title"), u"Cash in · Float top-up"_s);
        QCOMPARE(rowText(t, 2, "amount"), u"Rs 100.00"_s);
        QVERIFY(rowText(t, 2, "detail").startsWith(u"CM-1 · Till 2 · Ayesha · "_s));
        QVERIFY(t.shown(u"cash-move-2-edited"_s));
        // For u-1 the service's copy is the one shown: it has the number, the edited mark and the
        // pencil, and the outbox row with the same uuid adds no waiting mark.
        QVERIFY(!t.shown(u"cash-move-2-waiting"_s));
        QVERIFY(t.shown(u"cash-move-2-change"_s));
        // Four records were set up under three uuids, so the rows end at index 2.
        QVERIFY(!t.shown(u"cash-move-3"_s));
        QVERIFY(!t.shown(u"cash-offline"_s));
        QVERIFY(!t.h.screenshot(u"cash-screen"_s).isEmpty());

        // The link drops while the screen is open, and the pencil has to go without the screen
        // being shown again.
        t.registry->read(linkProvider).saw(false);
        QTRY_VERIFY(!t.shown(u"cash-move-2-change"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    // A held movement the service refused shows its words with "Send again", which sends it on a
    // pass; only a manager may drop it, after a question, and then it no longer counts.
    void aRefusedMovement_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("mayDrop");
        QTest::newRow("cashier") << u"cashier"_s << false;
        QTest::newRow("branch manager") << u"branch_manager"_s << true;
        QTest::newRow("owner") << u"company_owner"_s << true;
    }
    void aRefusedMovement() {
        QFETCH(QString, role);
        QFETCH(bool, mayDrop);
        CashScreenTill t;
        // The session is copied, given the role under test and set back before show(), so the
        // screen opens with that role already in place.
        Session session = *t.registry->read(sessionProvider);
        session.role = role;
        t.registry->set(sessionProvider, std::optional(session));
        t.serveMoves(Json::array());
        // The sheet does not let 0.004 be saved, as whatTheSaveWaitsFor checks, so the movement is
        // put straight into the store to get a held row the service would refuse.
        awaitTask(t.store().holdCashMovement(0.004, 3, u"u-3"_s, u"out"_s, std::nullopt, 9, u"Change run"_s,
                                             u"Ayesha"_s, t.clock->now(), u"d-1"_s));
        awaitTask(t.store().markCashMovementPushFailed(u"u-3"_s, u"The amount must be above zero."_s));
        QVERIFY(t.show());
        QCOMPARE(rowText(t, 0, "error"), u"The amount must be above zero."_s);
        QVERIFY(t.shown(u"cash-move-0-send-again"_s));
        QCOMPARE(t.shown(u"cash-move-0-drop"_s), mayDrop);
        if (mayDrop) {
            // The view and its root item are resized together so that the layout follows the
            // window. The 1366 by 768 size set afterwards is the one the clicks below work on.
            t.h.view().resize(800, 600);
            t.h.root()->setSize(QSizeF(800, 600));
            QVERIFY(!t.h.screenshot(u"cash-refused-%1-800x600"_s.arg(role)).isEmpty());
            t.h.view().resize(1366, 768);
            t.h.root()->setSize(QSizeF(1366, 768));
        }
        // The store is read afresh on each call, so the waiting macros, which evaluate their
        // expression again and again, can see the row go.
        const auto held = [&] { return awaitTask(t.store().cashMovementsForShift(u"d-1"_s)); };

        if (!mayDrop) {
            // Not even from outside the screen: the refusal is checked before anything is done.
            t.controller()->drop(u"u-3"_s);
            QCOMPARE(held().size(), std::size_t(1));
            // The reply is set before the click, because the click is what starts the sending.
            t.service.on("POST", u"cash-movements"_s)
                .reply(201, {{"data", serviceMove(5, "u-3", "out", "0.01", false)}});
            QVERIFY(t.h.click(u"cash-move-0-send-again"_s));
            QTRY_COMPARE_WITH_TIMEOUT(t.service.count("POST", u"cash-movements"_s), 1, 60'000);
            // The retry goes up under the uuid it was held with, not a new one, so it is still the
            // same movement to the service.
            COMPARE_JSON(t.service.requestsTo("POST", u"cash-movements"_s).last().json["client_uuid"], "u-3");
            // The request is counted when it arrives, but the held row goes only after the answer
            // is dealt with, so this needs a wait of its own.
            QTRY_VERIFY_WITH_TIMEOUT(held().empty(), 60'000);
            QML_VERIFY_CLEAN(t.h);
            return;
        }
        // The first click only opens the question; the movement stays held until the confirm
        // button is clicked.
        QVERIFY(t.h.click(u"cash-move-0-drop"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"cash-move-0-drop-confirm"_s), 60'000);
        QCOMPARE(t.text(u"cash-move-0-drop-title"_s), u"Drop this cash out?"_s);
        if (role == u"branch_manager") QVERIFY(!t.h.screenshot(u"cash-drop-question"_s).isEmpty());
        QVERIFY(t.h.click(u"cash-move-0-drop-confirm"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"cash-empty"_s), 60'000);
        QVERIFY(held().empty());
        // Dropping is settled on the till alone: nothing is posted, neither the movement itself
        // nor word of its removal.
        QCOMPARE(t.service.count("POST", u"cash-movements"_s), 0);
        QML_VERIFY_CLEAN(t.h);
    }

    // With the link down the notice says so, and says the list is an old copy only when it is.
    void theOfflineNotice_data() {
        QTest::addColumn<bool>("copyKept");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("amounts");
        const QString offline = CashMovementsScreenController::offlineNotice;
        // The held movement is listed in both rows, above whatever the copy holds. Without a copy
        // it is the only one, and the notice must not speak of a list last read.
        QTest::newRow("a copy kept") << true << offline + u" The list below is as it was last read."_s
                                     << QStringList{u"-Rs 50.00"_s, u"Rs 100.00"_s};
        QTest::newRow("no copy") << false << offline << QStringList{u"-Rs 50.00"_s};
    }
    void theOfflineNotice() {
        QFETCH(bool, copyKept);
        QFETCH(QString, notice);
        QFETCH(QStringList, amounts);
        CashScreenTill t;
        // Reading the list fails with a 500, so a served movement on the screen can only have come
        // from the remembered copy.
        t.service.on("GET", u"cash-movements"_s).reply(500);
        // The copy must be stored under the key the screen looks up, and before show(); otherwise
        // this row would look just like the one without a copy.
        if (copyKept)
            awaitTask(t.store().rememberRead(CashMovementService::cacheKey(41),
                                             Json::array({serviceMove(1, "u-1", "in", "100", true)})));
        awaitTask(t.store().holdCashMovement(50, 3, u"u-3"_s, u"out"_s, std::nullopt, 9, u"Change run"_s,
                                             std::nullopt, t.clock->now(), u"d-1"_s));
        t.registry->read(linkProvider).saw(false);
        QVERIFY(t.show());
        QCOMPARE(t.message(u"cash-offline"_s), notice);
        QStringList shown;
        // The walk stops at the first index with no row, so the comparison below checks the number
        // of rows as well as their order.
        for (int i = 0; t.shown(u"cash-move-%1"_s.arg(i)); ++i)
            shown.append(rowText(t, i, "amount"));
        QCOMPARE(shown, amounts);
        // The remembered movement says may_edit, yet has no pencil while the link is down. Without
        // a copy there is no second row, and the check on it holds by itself.
        QVERIFY(!t.shown(u"cash-move-0-change"_s));
        QVERIFY(!t.shown(u"cash-move-1-change"_s));
        QML_VERIFY_CLEAN(t.h);
    }

    // With no open shift the screen explains that instead of offering the cash in button or
    // calling the list empty, and it does not ask the service for movements at all. The shift is
    // taken away before show(), so the screen never has a drawer to list.
    void noDrawerNoList() {
        CashScreenTill t;
        t.registry->read(currentShiftProvider).replace(std::nullopt);
        QVERIFY(t.show());
        QCOMPARE(t.message(u"cash-no-drawer"_s), CashMovementsScreenController::noDrawerText);
        QVERIFY(!t.shown(u"cash-in"_s));
        QVERIFY(!t.shown(u"cash-empty"_s));
        QCOMPARE(t.service.count("GET", u"cash-movements"_s), 0);
        QML_VERIFY_CLEAN(t.h);
    }

    // Save waits for an amount of at least a cent and a chosen reason; none is chosen for the cashier.
    void whatTheSaveWaitsFor_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("reason");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing typed") << QString() << true << false;
        QTest::newRow("0") << u"0"_s << true << false;
        QTest::newRow("0.00") << u"0.00"_s << true << false;
        QTest::newRow("below a cent") << u"0.004"_s << true << false;
        // Rounded to two places 0.0099 would be 0.01 and pass, so the limit has to be checked on
        // the amount as typed, before rounding.
        QTest::newRow("just below a cent") << u"0.0099"_s << true << false;
        QTest::newRow("a cent") << u"0.01"_s << true << true;
        QTest::newRow("a lone point") << u"."_s << true << false;
        QTest::newRow("1.2.3") << u"1.2.3"_s << true << false;
        QTest::newRow("letters are not taken") << u"abc"_s << true << false;
        // The amount is good here, so the missing reason alone keeps the save shut.
        QTest::newRow("no reason") << u"12.5"_s << false << false;
        QTest::newRow("12.5") << u"12.5"_s << true << true;
        QTest::newRow("5.") << u"5."_s << true << true;
    }
    void whatTheSaveWaitsFor() {
        QFETCH(QString, amount);
        QFETCH(bool, reason);
        QFETCH(bool, enabled);
        CashScreenTill t;
        t.serveMoves(Json::array());
        QVERIFY(t.show());
        QVERIFY(t.shown(u"cash-empty"_s));
        QVERIFY(t.openSheet(u"cash-out"_s));
        // Only the reasons that go out, and none of them chosen.
        QCOMPARE(t.form()->title(), u"Cash out"_s);
        QCOMPARE(t.text(u"cash-reason-0"_s), u"Change run"_s);
        QCOMPARE(t.text(u"cash-reason-1"_s), u"Correction"_s);
        QVERIFY(!t.shown(u"cash-reason-2"_s));
        // The field for why belongs to changing a movement; a new one must not ask for it.
        QVERIFY(!t.shown(u"cash-why"_s));
        t.type(u"cash-amount"_s, amount);
        if (reason) QVERIFY(t.chooseReason(u"Change run"_s));
        QCOMPARE(t.enabled(u"cash-save"_s), enabled);
        // The tag is wrapped in a QByteArray so that == compares the text and not two pointers.
        // One row is enough for the picture.
        if (QByteArray(QTest::currentDataTag()) == "12.5")
            QVERIFY(!t.h.screenshot(u"cash-sheet"_s).isEmpty());
        QCOMPARE(t.text(u"cash-save"_s), u"Record cash out"_s);
        QML_VERIFY_CLEAN(t.h);
    }

    // A reason id no JS number holds goes up whole, never as the reason beside it; a text that is
    // no id leaves the reason chosen as it was.
    void wideReasonIdsGoUpWhole_data() {
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideReasonIdsGoUpWhole() {
        QFETCH(qint64, id);
        // The two reasons have neighbouring ids and both go out, so the sheet offers both. Above
        // 2^53 a double cannot tell such neighbours apart: 9007199254740993 becomes
        // 9007199254740992, which is id - 1, and the movement would go up under Float top-up.
        CashScreenTill t(41, Json::object(), false,
                         Json::array({{{"id", id}, {"name", "Change run"}, {"direction", "out"}},
                                      {{"id", id - 1}, {"name", "Float top-up"}, {"direction", "out"}}}));
        t.serveMoves(Json::array());
        // The till makes the uuid when it saves, so the test cannot know it beforehand; the
        // handler copies it from the request into the answer.
        t.service.on("POST", u"cash-movements"_s).handle([](const ReceivedRequest &request) {
            Json made = serviceMove(5, "", "out", "12", false);
            made["client_uuid"] = request.json["client_uuid"];
            return FakeReply::json(201, {{"data", made}});
        });
        QVERIFY(t.show());
        QVERIFY(t.openSheet(u"cash-out"_s));
        t.type(u"cash-amount"_s, u"12"_s);
        QVERIFY(t.chooseReason(u"Change run"_s));
        // These go to the form itself, past the buttons, after a good choice has been made. The id
        // posted below shows that none of them replaced or cleared it.
        for (const QString &garbage : wide_ids::garbage)
            t.form()->chooseReason(garbage);
        QVERIFY(t.h.click(u"cash-save"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
        const auto posts = t.service.requestsTo("POST", u"cash-movements"_s);
        QCOMPARE(posts.size(), 1);
        COMPARE_JSON(posts[0].json["cash_movement_reason_id"], Json(id));
        QML_VERIFY_CLEAN(t.h);
    }

    // A recorded movement goes up (or is held while the link is down), is listed, and prints its
    // slip and kicks the drawer as the shop's settings say; a printer problem is told for 4 s.
    void recordingAMovement_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<Json>("settings");
        QTest::addColumn<bool>("withPrinter");
        QTest::addColumn<bool>("kicked");
        QTest::addColumn<bool>("slip");
        QTest::addColumn<QString>("notice");
        // With no settings given the drawer opens and no slip is printed, as the first row shows.
        // Each of these two objects turns one of those defaults round.
        const Json slipToo = {{"shifts.cash_movement_prints_slip", true}};
        const Json neither = {{"shifts.cash_movement_opens_drawer", false}};
        QTest::newRow("online, the drawer opens")
            << true << Json::object() << true << true << false << QString();
        QTest::newRow("online, a slip too") << true << slipToo << true << true << true << QString();
        QTest::newRow("held, a slip too") << false << slipToo << true << true << true << QString();
        QTest::newRow("neither asked") << true << neither << true << false << false << QString();
        // The missing printer is told only when something was to be sent to it. The last row asks
        // for neither slip nor kick, and so expects no notice.
        QTest::newRow("no printer")
            << true << Json::object() << false << false << false
            << u"No receipt printer is set up on this till yet — add one under Printers."_s;
        QTest::newRow("nothing asked, no printer") << true << neither << false << false << false << QString();
    }
    void recordingAMovement() {
        QFETCH(bool, online);
        QFETCH(Json, settings);
        QFETCH(bool, withPrinter);
        QFETCH(bool, kicked);
        QFETCH(bool, slip);
        QFETCH(QString, notice);
        CashScreenTill t(41, settings, withPrinter);
        t.serveMoves(Json::array());
        // The amount and note in the answer are those of the request, so the "0" passed here is
        // only filler and is overwritten.
        t.service.on("POST", u"cash-movements"_s).handle([](const ReceivedRequest &request) {
            Json made = serviceMove(5, "", "out", "0", false);
            made["client_uuid"] = request.json["client_uuid"];
            made["amount"] = request.json["amount"];
            made["note"] = request.json["note"];
            return FakeReply::json(201, {{"data", made}});
        });
        if (!online) t.registry->read(linkProvider).saw(false);
        QVERIFY(t.show());
        QVERIFY(t.openSheet(u"cash-out"_s));
        // The half cent is rounded up, so 12.345 is listed and posted as 12.35, and the note loses
        // the spaces around it and goes up as "Coins".
        t.type(u"cash-amount"_s, u"12.345"_s);
        t.type(u"cash-note"_s, u" Coins "_s);
        QVERIFY(t.chooseReason(u"Change run"_s));
        // The new list is served only after the empty one has been shown, so the row must come
        // from a read made after the save. With the link down the list stays empty, and row 0 can
        // only be the held movement.
        if (online) t.serveMoves(Json::array({serviceMove(5, "u-5", "out", "12.35", false)}));
        QVERIFY(t.h.click(u"cash-save"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"cash-move-0"_s), 60'000);
        QCOMPARE(rowText(t, 0, "amount"), u"-Rs 12.35"_s);
        QCOMPARE(t.shown(u"cash-move-0-waiting"_s), !online);

        const auto posts = t.service.requestsTo("POST", u"cash-movements"_s);
        QCOMPARE(posts.size(), online ? 1 : 0);
        if (online) {
            const Json &body = posts[0].json;
            QCOMPARE(body["amount"].get<double>(), 12.35);
            QCOMPARE(body["note"].get<std::string>(), "Coins");
            QCOMPARE(body["cash_movement_reason_id"].get<int>(), 9);
            QCOMPARE(body["shift_client_uuid"].get<std::string>(), "d-1");
        } else {
            const auto held = awaitTask(t.store().cashMovementsForShift(u"d-1"_s));
            QCOMPARE(held.size(), std::size_t(1));
            QCOMPARE(held[0].recordedBy, std::optional(u"Ayesha"_s));
        }

        // The rows that expect a slip also expect the kick, so the kick's bytes are a fit thing to
        // wait for in both cases. A row with a slip and no kick would need another sign to wait
        // for.
        if (kicked || slip) QTRY_VERIFY_WITH_TIMEOUT(t.printer.received().contains(kKick), 60'000);
        if (!notice.isEmpty()) QTRY_COMPARE_WITH_TIMEOUT(t.notice(), notice, 60'000);
        // Something that should not be printed can only be ruled out after giving it time to
        // arrive. The bytes are then read once, so the checks below all judge the same output.
        QTest::qWait(200);
        const QByteArray printed = t.printer.received();
        QCOMPARE(printed.contains(kKick), kicked);
        QCOMPARE(printed.contains("CASH OUT"), slip);
        QCOMPARE(printed.contains("Reason"), slip);
        // A held movement has no number yet, so its slip has no "No." line.
        QCOMPARE(printed.contains("CM-5"), slip && online);
        // Checked again after the pause: a notice that is due must still be up, well inside its 4
        // s, and the rows without one must not have gained any.
        QCOMPARE(t.notice(), notice);
        QML_VERIFY_CLEAN(t.h);
    }

    // A refusal other than the service being out of reach stays in the sheet; nothing is held.
    void aRefusalStaysInTheSheet() {
        CashScreenTill t;
        t.serveMoves(Json::array());
        t.service.on("POST", u"cash-movements"_s).reply(422, {{"message", "The drawer is closed."}});
        QVERIFY(t.show());
        QVERIFY(t.openSheet(u"cash-in"_s));
        t.type(u"cash-amount"_s, u"10"_s);
        QVERIFY(t.chooseReason(u"Float top-up"_s));
        QVERIFY(t.h.click(u"cash-save"_s));
        QTRY_COMPARE_WITH_TIMEOUT(t.message(u"cash-sheet-error"_s), u"The drawer is closed."_s, 60'000);
        // The sheet keeps what was entered and the save stays open, so the cashier can try again
        // without starting over.
        QVERIFY(t.enabled(u"cash-save"_s));
        QVERIFY(awaitTask(t.store().cashMovementsForShift(u"d-1"_s)).empty());
        // Neither slip nor kick may go out for a movement that was not recorded.
        QVERIFY(t.printer.received().isEmpty());
        QML_VERIFY_CLEAN(t.h);
    }

    // A change: the direction may turn (dropping a reason that does not go that way), it waits for
    // why, and a manager's approval sends it again with the token; an approval given on the till
    // cannot be sent.
    void changingAMovement_data() {
        // The first column names the case and steers the fake service and the approval steps; puts
        // is how many times the change reaches the service. An approval with a token makes 2, the
        // refused try and the one that carries the token, while a link already down makes 0.
        QTest::addColumn<QString>("manager");
        QTest::addColumn<int>("puts");
        QTest::addColumn<QString>("error");
        QTest::newRow("not asked") << u"-"_s << 1 << QString();
        QTest::newRow("approved") << u"token"_s << 2 << QString();
        QTest::newRow("approved on the till")
            << u"no token"_s << 1 << u"Changing a cash in or cash out needs the internet."_s;
        // Sent, its answer lost: the drawer's list is read back, and it does not show the change.
        QTest::newRow("the answer lost") << u"lost"_s << 1 << CashMovementService::changeUnknownMessage;
        QTest::newRow("the link down")
            << u"link down"_s << 0 << u"Changing a cash in or cash out needs the internet."_s;
    }
    void changingAMovement() {
        QFETCH(QString, manager);
        QFETCH(int, puts);
        QFETCH(QString, error);
        CashScreenTill t;
        t.serveMoves(Json::array({serviceMove(1, "u-1", "in", "100", true)}));
        int answered = 0;
        t.service.on("PUT", u"cash-movements/1"_s).handle([&](const ReceivedRequest &request) {
            ++answered;
            if (manager == u"lost") return FakeReply::dropped();
            // The first try has no token and is refused with an error under approval_token, which
            // brings up the manager's question. A second try with the token gets past this line to
            // the 200.
            if (manager != u"-" && !request.json.contains("approval_token"))
                return FakeReply::json(422, {{"message", "A manager must approve this."},
                                             {"errors", {{"approval_token", {"Required."}}}}});
            return FakeReply::json(200, {{"data", serviceMove(1, "u-1", "out", "80", true, true)}});
        });
        if (manager == u"token" || manager == u"no token") {
            Json data = {{"approver", {{"name", "Mo"}}}};
            // An approval without a token names the approver but leaves the till nothing to send,
            // so the change stops after its first PUT.
            if (manager == u"token") data["token"] = "ap-1";
            t.service.on("POST", u"approvals"_s).reply(200, {{"data", data}});
        }
        QVERIFY(t.show());
        QVERIFY(t.h.click(u"cash-move-0-change"_s));
        QTRY_VERIFY_WITH_TIMEOUT(t.form() && t.shown(u"cash-why"_s), 60'000);
        QCOMPARE(t.form()->title(), u"Change CM-1"_s);
        QCOMPARE(t.text(u"cash-amount"_s), u"100.00"_s);
        // The amount and reason are filled in from the movement, so only the missing why keeps the
        // save shut. Blanks do not count as one.
        QVERIFY(!t.enabled(u"cash-save"_s));
        t.type(u"cash-why"_s, u"   "_s);
        QVERIFY(!t.enabled(u"cash-save"_s));
        t.type(u"cash-why"_s, u"Miscounted"_s);
        QVERIFY(t.enabled(u"cash-save"_s));
        QCOMPARE(t.text(u"cash-save"_s), u"Save the change"_s);
        if (manager == u"-") QVERIFY(!t.h.screenshot(u"cash-sheet-change"_s).isEmpty());
        // Out: "Float top-up" goes in only, so it is dropped and a reason must be chosen again.
        QVERIFY(t.h.click(u"cash-direction-1"_s));
        QTRY_VERIFY(!t.enabled(u"cash-save"_s));
        QVERIFY(t.chooseReason(u"Correction"_s));
        // The field already holds 100.00; setting the property replaces the whole text.
        t.h.find(u"cash-amount"_s)->setProperty("text", u"80"_s);
        QVERIFY(t.enabled(u"cash-save"_s));
        // This is what a read after the save will find. serviceMove gives an outgoing movement
        // reason 9 while the sheet sends 11, so in the "lost" case the list read back still
        // differs from the change that was asked for.
        t.serveMoves(Json::array({serviceMove(1, "u-1", "out", "80", true, true)}));
        // The link goes down only now, with the sheet already open, because the pencil that opens
        // it is not shown while the link is down.
        if (manager == u"link down") t.registry->read(linkProvider).saw(false);
        QVERIFY(t.h.click(u"cash-save"_s));
        if (manager == u"token" || manager == u"no token") {
            QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"manager-pin-field"_s), 60'000);
            // The manager is told the direction the movement is turning to, out, and not the "in"
            // it was recorded with.
            QVERIFY(t.h.find(u"manager-pin-reason"_s)
                        ->property("text")
                        .toString()
                        .contains(u"Changing a cash out."_s));
            // The keys go to the window and not to a named field, so they reach whatever has the
            // focus. No button is pressed after the fourth one; the entry goes through by itself.
            for (const char key : {'0', '4', '2', '0'})
                QTest::keyClick(&t.h.view(), key);
        }
        // With the link down this holds at once, 0 being equal to 0, and the wait for the error
        // below does the work.
        QTRY_VERIFY_WITH_TIMEOUT(answered == puts, 120'000);
        if (error.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!t.form(), 60'000);
            QTRY_VERIFY_WITH_TIMEOUT(t.shown(u"cash-move-0-edited"_s), 60'000);
            QCOMPARE(rowText(t, 0, "amount"), u"-Rs 80.00"_s);
        } else {
            // The form is null once the sheet has closed; reading that as an empty text lets the
            // comparison fail instead of following a null pointer.
            QTRY_COMPARE_WITH_TIMEOUT(t.form() ? t.form()->error() : QString(), error, 60'000);
        }
        const auto sent = t.service.requestsTo("PUT", u"cash-movements/1"_s);
        QCOMPARE(sent.size(), puts);
        // The body is compared whole, so the first try must not carry an approval_token. "reason"
        // here is the why that was typed, while the chosen reason goes up as its id. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        if (puts > 0)
            COMPARE_JSON(sent[0].json, (Json{{"direction", "out"},
                                             {"amount", 80.0},
                                             {"cash_movement_reason_id", 11},
                                             {"note", "Till 2"},
                                             {"reason", "Miscounted"}}));
        if (puts == 2) QCOMPARE(sent[1].json["approval_token"].get<std::string>(), "ap-1");
        // A change prints nothing and leaves the drawer shut.
        QTest::qWait(100);
        QVERIFY(t.printer.received().isEmpty());
        QML_VERIFY_CLEAN(t.h);
    }
};

QTEST_MAIN(TestCashScreen)
#include "tst_cash_screen.moc"
