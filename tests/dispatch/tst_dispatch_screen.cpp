// The dispatch board on screen: online and from the kept board at both window sizes (with
// screenshots), a rider chosen in the pick dialog, the question before a delivered order's money
// replaces a fresh sale, the settle sheet opened from the riders' cash, counted and sent, and a
// step's taps and keys.

#include "dispatch/dispatch_till.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "pos/in_view.h"
#include "support/metatypes.h"
#include "support/qml_harness.h"
#include "support/wide_ids.h"

#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

bool dispatchTap(QmlHarness &h, QQuickItem *item) {
    // A board just read may not be laid out yet; a grab lays out and draws the window first.
    h.view().grabWindow();
    return shown(item) && h.tap(item);
}

// The delivery cards made under `from`, shown or not.
qsizetype madeCards(const QQuickItem *from) {
    static const QRegularExpression card(u"^delivery-card-[oh]\\d"_s);
    qsizetype made = card.match(from->objectName()).hasMatch() ? 1 : 0;
    for (const QQuickItem *child : from->childItems())
        made += madeCards(child);
    return made;
}

// Scrolls the page (and the lane holding it) down until the item of that name is whole in the
// window; false at the page's end without it. A list lays out the rows it makes as it goes, so a row's place
// is read again after each step.
bool scrolledTo(QmlHarness &h, const QString &name) {
    QQuickItem *page = h.find(u"dispatch-content"_s);
    for (int step = 0; page && step < 100; ++step) {
        h.view().grabWindow();
        QQuickItem *item = h.findVisible(name);
        if (item && in_view::whole(item)) return true;
        if (item) {
            // A lane as tall as the window scrolls its own cards.
            for (QQuickItem *list = item->parentItem(); list && list != page; list = list->parentItem())
                if (list->inherits("QQuickFlickable")) scrollInto(list, item, 0);
            scrollInto(page, item);
            continue;
        }
        const qreal end =
            page->property("originY").toReal() + page->property("contentHeight").toReal() - page->height();
        const qreal at = page->property("contentY").toReal();
        if (at >= end) return false;
        page->setProperty("contentY", std::min(end, at + page->height() / 2));
    }
    return false;
}

QString dispatchText(QmlHarness &h, const QString &name) {
    QQuickItem *item = h.findVisible(name);
    return item ? item->property("text").toString() : QString();
}

// The board of a busy evening: one waiting and late, one with a rider, one out with a refused
// step, one that came back, one handed over.
Json eveningBoard() {
    Json late = DispatchTill::row(55, "pending");
    late["minutes_late"] = 12;
    late["is_late"] = true;
    late["area_name"] = "Gulberg";
    Json assigned = DispatchTill::row(56, "assigned");
    assigned["rider"] = "Bilal Khan";
    assigned["minutes_late"] = -7;
    Json out = DispatchTill::row(57, "out");
    out["rider"] = "Omar";
    Json failed = DispatchTill::row(58, "failed");
    failed["failed_reason"] = "Wrong address";
    // Handed over, under the local service's longer order numbers.
    Json done = DispatchTill::row(59, "delivered");
    done["order_no"] = "LS-00059";
    done["total"] = 12850;
    done["rider"] = "Bilal Khan";
    return Json::array({late, assigned, out, failed, done});
}

} // namespace

class TestDispatchScreen : public QObject {
    Q_OBJECT
private slots:
    void theBoard_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("online");
        for (const QSize size : {QSize(1366, 768), QSize(1000, 600), QSize(800, 600), QSize(500, 800)}) {
            const QString name = u"%1x%2"_s.arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(u"online "_s + name)) << size << true;
            QTest::newRow(qPrintable(u"offline "_s + name)) << size << false;
        }
    }
    void theBoard() {
        QFETCH(QSize, window);
        QFETCH(bool, online);
        DispatchTill till;
        till.answerBoard(eveningBoard());
        till.parkDelivery(u"p"_s);
        const std::int64_t refused = awaitTask(
            till.offline().queueDispatchEvent(u"delivered"_s, 3, std::nullopt, till.clock->now(), 57,
                                              std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        awaitTask(till.offline().markDispatchEventFailed(refused, u"This order is already paid."_s));
        if (!online) {
            // A good read keeps the board; then the link goes.
            till.board();
            till.service.on("GET", u"dispatch/board"_s).drop();
        }

        QmlHarness h(window);
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(h.find(u"dispatch-board"_s)) && h.findVisible(u"delivery-card-o55"_s),
                                 kPatience);
        QCOMPARE(h.find(u"screen-scaffold-title"_s)->property("text").toString(), u"Dispatch"_s);
        QCOMPARE(shown(h.find(u"dispatch-offline"_s)), !online);
        // The riders' cash comes in after the board.
        QTRY_COMPARE_WITH_TIMEOUT(shown(h.find(u"riders-cash"_s)), online, kPatience);
        QCOMPARE(dispatchText(h, u"dispatch-meta"_s).isEmpty(), false);
        QML_VERIFY_CLEAN(h);
        QVERIFY(!h.screenshot(u"dispatch-board-%1-%2x%3"_s.arg(online ? u"online"_s : u"offline"_s)
                                  .arg(window.width())
                                  .arg(window.height()))
                     .isEmpty());
        // No order number, name or figure on the lanes is cut.
        const QStringList cut = in_view::cutTexts(h.view());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        // Further down the board (cards are made as they come near the view): the parked delivery,
        // and the refused step with its answers kept on their card, however narrow the lane.
        QVERIFY(scrolledTo(h, u"delivery-card-hp"_s));
        QVERIFY(scrolledTo(h, u"delivery-card-push-error"_s));
        QVERIFY(scrolledTo(h, u"delivery-card-drop"_s));
        QQuickItem *refusedCard = h.findVisible(u"delivery-card-o57"_s);
        QVERIFY(refusedCard);
        for (const QString &answer : {u"delivery-card-send-again"_s, u"delivery-card-drop"_s}) {
            const QRectF button = in_view::rectOf(itemIn(refusedCard, answer));
            QVERIFY2(in_view::rectOf(refusedCard).contains(button), qPrintable(answer));
        }
        if (online) {
            // The riders' cash below the lanes: a table where its columns fit, else cards.
            QVERIFY(scrolledTo(h, u"riders-cash-count-8"_s));
            QCOMPARE(shown(h.find(u"riders-cash-table"_s)), window.width() >= 1100);
            QVERIFY(!h.screenshot(u"dispatch-riders-cash-%1x%2"_s.arg(window.width()).arg(window.height()))
                         .isEmpty());
            // Every figure of the riders' cash and its "Count it in" whole in the window.
            const QStringList cut = in_view::cutTexts(h.view());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        }
    }

    // A step clicks once for a tap or for a Space let go, takes the focus on the press, clicks no
    // more while the Space is held down, and never while it is off.
    void aStepClicksOnceForATapOrASpace() {
        QmlHarness h;
        QVERIFY(
            h.loadSource("import QtQuick\nimport Tavrilo\nItem {\n"
                         "    property int clicks: 0\n"
                         "    DeliveryStepButton { objectName: \"step\"; text: \"Out\"; iconName: \"bike\";\n"
                         "                         onClicked: parent.clicks++ }\n"
                         "}\n"));
        QQuickItem *step = h.find(u"step"_s);
        QVERIFY(step);
        const auto clicks = [&] { return h.root()->property("clicks").toInt(); };
        QVERIFY(h.tap(step));
        QCOMPARE(clicks(), 1);
        QVERIFY(step->hasActiveFocus());

        QTest::keyClick(&h.view(), Qt::Key_Space);
        QCOMPARE(clicks(), 2);
        QKeyEvent held(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
        QCoreApplication::sendEvent(&h.view(), &held);
        QCOMPARE(clicks(), 2);

        step->setEnabled(false);
        QVERIFY(h.tap(step));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QCOMPARE(clicks(), 2);
        QML_VERIFY_CLEAN(h);
    }

    // A poll in which one order moved on moves that card alone: the other cards stay the items they
    // were, and the moved one shows its new lane's step.
    void aPollRemakesOnlyTheCardThatChanged() {
        DispatchTill till;
        till.answerBoard(eveningBoard());
        QmlHarness h;
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-o58"_s), kPatience);
        QPointer<QQuickItem> waiting = h.find(u"delivery-card-o55"_s);
        QPointer<QQuickItem> withRider = h.find(u"delivery-card-o56"_s);
        QPointer<QQuickItem> out = h.find(u"delivery-card-o57"_s);
        QPointer<QQuickItem> done = h.find(u"delivery-card-o58"_s);

        Json board = eveningBoard();
        board[0]["dispatch_status"] = "assigned";
        board[0]["rider"] = "Omar";
        till.answerBoard(board);
        auto *controller = h.root()->property("controller").value<DispatchScreenController *>();
        QSignalSpy loaded(controller, &DispatchScreenController::loaded);
        controller->reloadQuietly();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kPatience);
        // The lists take in a board's changes when they next lay out, and let a gone card go then.
        QTRY_VERIFY_WITH_TIMEOUT(!waiting, kPatience);

        QVERIFY(withRider && out && done);
        QCOMPARE(h.find(u"delivery-card-o56"_s), withRider.data());
        QCOMPARE(h.find(u"delivery-card-o57"_s), out.data());
        QCOMPARE(h.find(u"delivery-card-o58"_s), done.data());
        QQuickItem *moved = h.findVisible(u"delivery-card-o55"_s);
        QVERIFY(moved);
        QCOMPARE(moved->parentItem(), withRider->parentItem());
        QVERIFY(shown(itemIn(moved, u"delivery-card-out"_s)));
        // A step the card does not offer may not be made at all.
        QVERIFY(!shown(itemIn(moved, u"delivery-card-assign"_s)));
        QML_VERIFY_CLEAN(h);
    }

    // A busy evening's board makes only the cards near the view, whether its lanes stand side by
    // side or one under another, and scrolled to the end shows the last card of the last lane.
    void aLongBoardMakesOnlyTheCardsNearTheView_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("side by side") << QSize(1366, 768);
        QTest::newRow("one under another") << QSize(500, 800);
    }
    void aLongBoardMakesOnlyTheCardsNearTheView() {
        QFETCH(QSize, window);
        constexpr int orders = 200;
        Json rows = Json::array();
        for (int i = 0; i < orders; ++i)
            rows.push_back(DispatchTill::row(1000 + i, i % 2 ? "pending" : "delivered"));
        DispatchTill till;
        till.answerBoard(rows);
        QmlHarness h(window);
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-o1001"_s), kPatience);
        QVERIFY2(madeCards(h.view().contentItem()) < orders / 4,
                 qPrintable(QString::number(madeCards(h.view().contentItem()))));

        // The last lane's last card: in its own list side by side, at the page's end otherwise.
        const QString lastList = window.width() >= 900 ? u"dispatch-lane-3"_s : u"dispatch-content"_s;
        QQuickItem *list = h.find(lastList);
        if (window.width() >= 900) list = itemIn(list, u"lane-cards"_s);
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-o1198"_s), kPatience);
        QVERIFY(madeCards(h.view().contentItem()) < orders / 4);
        QML_VERIFY_CLEAN(h);
    }

    // "Drop" on a refused step asks first; "Keep it" keeps the step, "Drop" throws it away.
    void aRefusedStepIsDroppedAfterTheQuestion() {
        DispatchTill till;
        till.answerBoard(eveningBoard());
        const std::int64_t refused = awaitTask(
            till.offline().queueDispatchEvent(u"delivered"_s, 3, std::nullopt, till.clock->now(), 57,
                                              std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        awaitTask(
            till.offline().markDispatchEventFailed(refused, u"This delivery came back and was voided."_s));
        QmlHarness h;
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-drop"_s), kPatience);

        QVERIFY(dispatchTap(h, h.findVisible(u"delivery-card-drop"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-drop-keep"_s), kPatience);
        QCOMPARE(dispatchText(h, u"delivery-card-drop-title"_s), u"Drop this step of D-57?"_s);
        QVERIFY(!h.screenshot(u"dispatch-drop-question"_s).isEmpty());
        QVERIFY(h.click(u"delivery-card-drop-keep"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!h.findVisible(u"delivery-card-drop-keep"_s), kPatience);
        QCOMPARE(till.queued().size(), std::size_t(1));

        QVERIFY(dispatchTap(h, h.findVisible(u"delivery-card-drop"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-drop-confirm"_s), kPatience);
        QVERIFY(h.click(u"delivery-card-drop-confirm"_s));
        QTRY_VERIFY_WITH_TIMEOUT(till.queued().empty(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!h.findVisible(u"delivery-card-push-error"_s), kPatience);
        QCOMPARE(till.service.count("POST", u"orders/57/dispatch/delivered"_s), 0);
        QML_VERIFY_CLEAN(h);
    }

    void aRiderIsChosenInThePickDialog() {
        DispatchTill till;
        till.service.on("POST", u"orders/55/dispatch/assign"_s)
            .reply(200, {{"data", DispatchTill::row(55, "assigned")}});
        QmlHarness h;
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-assign"_s), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!till.service.requestsTo("GET", u"delivery-failure-reasons"_s).isEmpty(),
                                 kPatience);
        QVERIFY(dispatchTap(h, h.findVisible(u"delivery-card-assign"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"dispatch-pick-row-1"_s), kPatience);
        QVERIFY(dispatchTap(h, h.findVisible(u"dispatch-pick-row-1"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"orders/55/dispatch/assign"_s), 1, kPatience);
        const Json assigned = till.service.requestsTo("POST", u"orders/55/dispatch/assign"_s).last().json;
        COMPARE_JSON(assigned["rider_id"], 9);
        // The step goes under a key of its own, so that sent again it is taken once.
        QVERIFY(assigned["client_uuid"].is_string() && !assigned["client_uuid"].get<std::string>().empty());
        QML_VERIFY_CLEAN(h);
    }

    // "Delivered" with a fresh sale in the cart asks first: "Keep them" keeps the cart and opens no
    // pay sheet, "Take the money" loads the order and opens it.
    void aFreshSaleIsAskedAboutOnScreen_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sheets");
        QTest::newRow("keep them") << u"dispatch-deliver-question-keep"_s << 0;
        QTest::newRow("take the money") << u"dispatch-deliver-question-confirm"_s << 1;
    }
    void aFreshSaleIsAskedAboutOnScreen() {
        QFETCH(QString, answer);
        QFETCH(int, sheets);
        DispatchTill till;
        till.answerBoard(Json::array({DispatchTill::row(57, "out")}));
        till.service.on("POST", u"orders/57/dispatch/delivered"_s)
            .reply(200, {{"data", DispatchTill::row(57, "delivered")}});
        const std::shared_ptr<const Menu> menu = till.registry->read(menuProvider).value();
        const std::optional<MenuMatch> cola = MenuLookup::byVariantId(*menu, 200);
        till.cart().add(std::shared_ptr<const Product>(menu, cola->product), *cola->variant);
        QmlHarness h;
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"delivery-card-delivered"_s), kPatience);
        QVERIFY(dispatchTap(h, h.findVisible(u"delivery-card-delivered"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"dispatch-deliver-question-confirm"_s), kPatience);
        QCOMPARE(dispatchText(h, u"dispatch-deliver-question-heading"_s), u"Clear this order first?"_s);
        QCOMPARE(dispatchText(h, u"dispatch-deliver-question-text"_s),
                 u"1 item(s) in the cart have not been paid for. Taking the money for D-57 replaces them."_s);
        QVERIFY(h.click(answer));
        QTRY_VERIFY_WITH_TIMEOUT(!h.findVisible(u"dispatch-deliver-question-confirm"_s), kPatience);
        QTRY_COMPARE_WITH_TIMEOUT(till.sheets, sheets, kPatience);
        QCOMPARE(till.cart().cart().orderId.has_value(), sheets > 0);
        QML_VERIFY_CLEAN(h);
    }

    void theSettleSheet() {
        DispatchTill till;
        Json run = DispatchTill::run(8, "Bilal Khan");
        run["declared"] = 1500;
        run["variance"] = -200;
        run["card"] = 450;
        run["settled"] = true;
        till.service.on("GET", u"dispatch/settlements"_s)
            .reply(200, {{"data", Json::array({run})}, {"meta", {{"enabled", true}}}});
        till.service.on("POST", u"dispatch/settlements"_s).reply(201, {{"data", {{"id", 1}}}});
        QmlHarness h;
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"riders-cash-count-8"_s), kPatience);
        QCOMPARE(h.findVisible(u"riders-cash-count-8"_s)->property("text").toString(), u"Recount"_s);
        QVERIFY(dispatchTap(h, h.findVisible(u"riders-cash-count-8"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"settle-counted"_s), kPatience);
        QCOMPARE(dispatchText(h, u"settle-counted"_s), u"1500.00"_s);
        QCOMPARE(dispatchText(h, u"settle-due-caption"_s), u"Cash due from 2 deliveries"_s);
        QCOMPARE(dispatchText(h, u"settle-over-short"_s), u"-Rs 200.00"_s);
        QVERIFY(shown(h.find(u"settle-card-note"_s)));
        QVERIFY(!h.screenshot(u"dispatch-settle-sheet"_s).isEmpty());
        h.findVisible(u"settle-counted"_s)->setProperty("text", u"1700"_s);
        QCOMPARE(dispatchText(h, u"settle-over-short"_s), u"Rs 0.00"_s);
        QVERIFY(dispatchTap(h, h.findVisible(u"settle-submit"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"dispatch/settlements"_s), 1, kPatience);
        Json sent = till.service.requestsTo("POST", u"dispatch/settlements"_s).last().json;
        QVERIFY(sent.value("client_uuid", Json()).is_string());
        sent.erase("client_uuid");
        COMPARE_JSON(
            sent, (Json{{"branch_id", 3}, {"rider_id", 8}, {"declared_cash", 1700.0}, {"notes", nullptr}}));
        QML_VERIFY_CLEAN(h);
    }

    // The count is typed like every other amount: only digits and a point stay, and a figure beyond
    // the till's largest amount settles nothing.
    void theCountIsAnAmount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<Json>("declared");
        QTest::newRow("an exponent") << u"1e5"_s << u"15"_s << Json(15.0);
        QTest::newRow("a sign") << u"-20"_s << u"20"_s << Json(20.0);
        QTest::newRow("twenty nines") << u"99999999999999999999"_s << u"99999999999999999999"_s << Json();
        QTest::newRow("1e300") << u"1e300"_s << u"1300"_s << Json(1300.0);
    }
    void theCountIsAnAmount() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(Json, declared);
        DispatchTill till;
        till.service.on("POST", u"dispatch/settlements"_s).reply(201, {{"data", {{"id", 1}}}});
        QmlHarness h;
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"riders-cash-count-8"_s), kPatience);
        QVERIFY(dispatchTap(h, h.findVisible(u"riders-cash-count-8"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"settle-counted"_s), kPatience);
        QQuickItem *field = h.findVisible(u"settle-counted"_s);
        field->setProperty("text", QString());
        field->forceActiveFocus();
        for (const QChar c : typed)
            QTest::keyClick(&h.view(), c.toLatin1());
        QCOMPARE(dispatchText(h, u"settle-counted"_s), kept);
        QVERIFY(dispatchTap(h, h.findVisible(u"settle-submit"_s)));
        if (declared.is_null()) {
            QTest::qWait(100);
            QCOMPARE(till.service.count("POST", u"dispatch/settlements"_s), 0);
            QVERIFY(h.findVisible(u"settle-counted"_s));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", u"dispatch/settlements"_s), 1, kPatience);
            COMPARE_JSON(
                till.service.requestsTo("POST", u"dispatch/settlements"_s).last().json["declared_cash"],
                declared);
        }
        QML_VERIFY_CLEAN(h);
    }

    // A rider's or a reason's id no JS number holds goes up whole from the pick dialog and the
    // settle sheet, never as the one beside it; a text that is no id takes no step.
    void wideIdsGoUpWhole_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("id");
        for (const char *action : {"assign", "came-back", "settle"})
            for (const wide_ids::WideId &wide : wide_ids::all)
                QTest::addRow("%s %s", action, wide.name) << QString::fromLatin1(action) << qint64(wide.id);
    }
    void wideIdsGoUpWhole() {
        QFETCH(QString, action);
        QFETCH(qint64, id);
        DispatchTill till;
        const Json pair =
            Json::array({{{"id", id}, {"name", "Bilal Khan"}}, {{"id", id - 1}, {"name", "Omar"}}});
        till.service.on("GET", u"dispatch/riders"_s).reply(200, {{"data", pair}});
        till.service.on("GET", u"delivery-failure-reasons"_s).reply(200, {{"data", pair}});
        till.service.on("GET", u"dispatch/settlements"_s)
            .reply(200, {{"data", Json::array({DispatchTill::run(id, "Bilal Khan"),
                                               DispatchTill::run(id - 1, "Omar")})},
                         {"meta", {{"enabled", true}}}});
        till.answerBoard(Json::array({DispatchTill::row(55, action == u"came-back" ? "out" : "pending")}));
        till.service.otherwise().reply(201, {{"data", DispatchTill::row(55, "assigned")}});
        QmlHarness h;
        QVERIFY(h.load(u"features/dispatch/DispatchScreen.qml"_s));
        auto *controller = h.root()->property("controller").value<DispatchScreenController *>();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(!till.service.requestsTo("GET", u"delivery-failure-reasons"_s).isEmpty(),
                                 kPatience);
        QString path;
        if (action == u"settle") {
            const QString count = u"riders-cash-count-"_s + QString::number(id);
            QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(count), kPatience);
            for (const QString &garbage : wide_ids::garbage)
                controller->settle(garbage, 1700, QString());
            QVERIFY(dispatchTap(h, h.findVisible(count)));
            QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"settle-counted"_s), kPatience);
            h.findVisible(u"settle-counted"_s)->setProperty("text", u"1700"_s);
            QVERIFY(dispatchTap(h, h.findVisible(u"settle-submit"_s)));
            path = u"dispatch/settlements"_s;
        } else {
            const QString button = u"delivery-card-"_s + action;
            QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(button), kPatience);
            for (const QString &garbage : wide_ids::garbage) {
                controller->assign(u"o55"_s, garbage);
                controller->fail(u"o55"_s, garbage);
            }
            QVERIFY(dispatchTap(h, h.findVisible(button)));
            QTRY_VERIFY_WITH_TIMEOUT(h.findVisible(u"dispatch-pick-row-0"_s), kPatience);
            QVERIFY(dispatchTap(h, h.findVisible(u"dispatch-pick-row-0"_s)));
            path = action == u"assign" ? u"orders/55/dispatch/assign"_s : u"orders/55/dispatch/failed"_s;
        }
        QTRY_COMPARE_WITH_TIMEOUT(till.service.count("POST", path), 1, kPatience);
        const Json sent = till.service.requestsTo("POST", path).last().json;
        COMPARE_JSON(sent[action == u"came-back" ? "failed_reason_id" : "rider_id"], Json(id));
        qsizetype posts = 0;
        for (const ReceivedRequest &request : till.service.requests())
            posts += request.method == "POST";
        QCOMPARE(posts, 1);
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestDispatchScreen)
#include "tst_dispatch_screen.moc"
