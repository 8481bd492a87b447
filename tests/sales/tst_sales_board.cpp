// What the sales board shows from the screen's reads: which service and outbox sales stand for the
// day and drawer picked, the lanes and their cut, the cards' texts and tags, the drawer figures,
// the drawers the picker offers with their labels, the date picker's bounds, and the query and
// read-cache key of each read.

#include "domain/menu.h"
#include "features/sales/sales_board.h"
#include "features/sales/sales_cards_model.h"
#include "features/sales/sales_reads.h"
#include "features/sales/sales_shifts.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// The open business day of the tests. boardPlace() hands it out together with drawer 11 as the
// current one, and waiting sales are judged against both.
const QString boardBusinessDate = u"2024-03-05"_s;
constexpr std::int64_t boardCurrentShift = 11;

// An ISO text of a local wall-clock time on the test's day.
std::string localStamp(int hour, int minute, QDate day = QDate(2024, 3, 5)) {
    // Taken as local time and stored as UTC, so a card that turns it back shows the same hour and
    // minute in any time zone.
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime)
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// A completed service sale whose texts follow from its id: 7 gives order number "A-7" and client
// id "c-7". Without a shift the key is left out altogether, not set to null.
Json boardSale(std::int64_t id, const char *type, std::optional<std::int64_t> shift = std::nullopt) {
    Json sale{{"id", id},
              {"order_no", "A-" + std::to_string(id)},
              {"total", 100},
              {"status", "completed"},
              {"type", type},
              {"client_uuid", "c-" + std::to_string(id)},
              {"business_date", "2024-03-05"}};
    if (shift) sale["shift_id"] = *shift;
    return sale;
}

// An outbox sale with just enough to be placed in a lane. The type is stored twice, in the payload
// and in "orderType", and both come from the one argument so they agree.
OutboxOrder boardRow(const QString &uuid, const QString &status, const char *type = "takeaway") {
    OutboxOrder row;
    row.clientUuid = uuid;
    row.localRef = u"FT-0001"_s;
    row.status = status;
    row.payload = QString::fromStdString(Json{{"type", type}}.dump());
    row.orderType = QString::fromLatin1(type);
    row.rungAt =
        UtcTime::fromMilliseconds(QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch());
    return row;
}

// Hours in UTC, used for the copy's time and the sync times alike; those are only compared with
// each other, so no zone comes into it.
UtcTime boardAt(int hour) {
    return UtcTime::fromMilliseconds(
        QDateTime(QDate(2024, 3, 5), QTime(hour, 0), Qt::UTC).toMSecsSinceEpoch());
}

// The shop offers dine-in and takeaway unless a test says otherwise, so the lane at index 0 is
// dine-in and the one at 1 is takeaway.
SalesPlace boardPlace(QStringList types = {u"dine_in"_s, u"takeaway"_s}) {
    return {.businessDate = boardBusinessDate,
            .currentShiftId = boardCurrentShift,
            .enabledTypes = std::move(types)};
}

// Joins each tag as "label/tone", for example "Voided/danger", so one list comparison covers
// wording, colour and order.
QStringList tagLabels(const SalesCard &card) {
    QStringList labels;
    for (const SalesTag &tag : card.tags)
        labels.append(tag.label + u'/' + tag.tone);
    return labels;
}

} // namespace

class TestSalesBoard : public QObject {
    Q_OBJECT
private slots:
    // The rows show the rule for an outbox sale: one not yet sent stands on the business day and
    // in the current drawer, unless the list already has it. One that was sent stands only beside
    // a stored copy older than its sending, since that copy cannot contain it yet.
    void waitingSales_data() {
        QTest::addColumn<std::optional<QString>>("day");
        QTest::addColumn<qint64>("shift"); // -1: the whole day
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("syncedAt"); // hour, 0: not synced
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("shown");
        const std::optional<QString> today = boardBusinessDate;
        QTest::newRow("pending, the business date")
            << today << qint64(-1) << false << u"pending"_s << 0 << false << true;
        // No day picked counts as the business date.
        QTest::newRow("pending, no day picked")
            << std::optional<QString>() << qint64(-1) << false << u"pending"_s << 0 << false << true;
        QTest::newRow("pending, another day") << std::optional<QString>(u"2024-03-04"_s) << qint64(-1)
                                              << false << u"pending"_s << 0 << false << false;
        QTest::newRow("pending, the current drawer")
            << today << qint64(boardCurrentShift) << false << u"pending"_s << 0 << false << true;
        // Drawer 12 is not the current one, and a waiting sale belongs to the current drawer, here
        // 11.
        QTest::newRow("pending, another drawer")
            << today << qint64(12) << false << u"pending"_s << 0 << false << false;
        QTest::newRow("refused") << today << qint64(-1) << false << u"rejected"_s << 0 << false << true;
        QTest::newRow("syncing") << today << qint64(-1) << false << u"syncing"_s << 0 << false << true;
        // The service's list already holds a sale with the same client id, so showing the waiting
        // one too would show one sale twice.
        QTest::newRow("on the list already")
            << today << qint64(-1) << false << u"pending"_s << 0 << true << false;
        // Without a copy time the list is fresh from the service, and a sale that was sent is
        // expected to come from there.
        QTest::newRow("sent, a fresh list")
            << today << qint64(-1) << false << u"synced"_s << 9 << false << false;
        // Sent at 9, copied at 8: the copy is too old to have the sale, so the outbox's row fills
        // the gap.
        QTest::newRow("sent after the copy")
            << today << qint64(-1) << true << u"synced"_s << 9 << false << true;
        QTest::newRow("priced differently after the copy")
            << today << qint64(-1) << true << u"discrepancy"_s << 9 << false << true;
        // Sent at 7, copied at 8: the copy was made after the sending, so its word is taken and
        // the outbox's row stays away.
        QTest::newRow("sent before the copy")
            << today << qint64(-1) << true << u"synced"_s << 7 << false << false;
        QTest::newRow("sent after the copy, but listed")
            << today << qint64(-1) << true << u"synced"_s << 9 << true << false;
    }
    void waitingSales() {
        QFETCH(std::optional<QString>, day);
        QFETCH(qint64, shift);
        QFETCH(bool, copy);
        QFETCH(QString, status);
        QFETCH(int, syncedAt);
        QFETCH(bool, listed);
        QFETCH(bool, shown);
        SalesPicture picture{.pickedDay = day};
        if (shift >= 0) picture.pickedShiftId = shift;
        // The sale on the list gets the picked drawer, so that picking a drawer does not filter it
        // out.
        Json listedSale =
            boardSale(1, "takeaway", shift >= 0 ? std::optional<std::int64_t>(shift) : std::nullopt);
        // The client id is what links the two sides: it equals the outbox row's "w-1", while the
        // order numbers differ.
        if (listed) listedSale["client_uuid"] = "w-1";
        picture.daySales = std::vector<Json>{listedSale};
        if (copy) picture.dayCopiedAt = boardAt(8); // the copy was written at 08:00
        OutboxOrder row = boardRow(u"w-1"_s, status);
        // An hour of 0 in the table leaves the sync time unset.
        if (syncedAt) row.syncedAt = boardAt(syncedAt);
        picture.waiting = {row};
        // The list shown is worked out first and then passed on, because whether a waiting sale
        // stands depends on that list's sales and on its copy time.
        const SalesShown list = salesShownOf(picture);
        QCOMPARE(salesWaitingShownOf(picture, boardPlace(), list).size(), std::size_t(shown ? 1 : 0));
    }

    // No drawer: the day. A drawer with its own read: that read and its copy time. A drawer whose
    // read gave nothing: the day's sales of that drawer, "shift_id" read as a whole number.
    void shownSales() {
        SalesPicture picture;
        // Sales 1 and 3 are of drawer 11. The third gets its drawer as the text "11.0" below, so
        // the filter has to read the number and not compare types.
        picture.daySales = std::vector<Json>{boardSale(1, "takeaway", 11), boardSale(2, "takeaway", 12),
                                             boardSale(3, "takeaway")};
        (*picture.daySales)[2]["shift_id"] = "11.0";
        picture.dayCopiedAt = boardAt(8);
        QCOMPARE(salesShownOf(picture).sales.size(), std::size_t(3));

        picture.pickedShiftId = 11;
        const SalesShown filtered = salesShownOf(picture);
        QCOMPARE(filtered.sales.size(), std::size_t(2));
        COMPARE_JSON(filtered.sales[1]["id"], Json(3));
        // The day's sales of a drawer are still the day's copy, so they keep its time of 08:00.
        QCOMPARE(filtered.copiedAt, std::optional(boardAt(8)));

        // The drawer's own read replaces the filtered day at once: sale 9 alone, without 1 and 3.
        // No copy time was set for this read, and the day's 08:00 must not be lent to it.
        picture.shiftSales = std::vector<Json>{boardSale(9, "takeaway", 11)};
        const SalesShown own = salesShownOf(picture);
        QCOMPARE(own.sales.size(), std::size_t(1));
        QVERIFY(!own.copiedAt);
    }

    void laneCut_data() {
        QTest::addColumn<int>("sales");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("hidden");
        // Eight cards fit without a cut. With eleven, eight stay and a ninth card stands for the
        // 11 − 8 = 3 hidden ones; an opened lane shows all eleven and has no such card.
        QTest::newRow("exactly eight") << 8 << false << 8 << 0;
        QTest::newRow("eleven") << 11 << false << 9 << 3;
        QTest::newRow("eleven, opened") << 11 << true << 11 << 0;
    }
    void laneCut() {
        QFETCH(int, sales);
        QFETCH(bool, opened);
        QFETCH(int, cards);
        QFETCH(int, hidden);
        SalesPicture picture{.pickedDay = boardBusinessDate};
        picture.daySales = std::vector<Json>{};
        for (int i = 1; i <= sales; ++i)
            picture.daySales->push_back(boardSale(i, "takeaway"));
        // Lanes are opened by their key, here the order type.
        if (opened) picture.openLanes = {u"takeaway"_s};
        const std::vector<SalesLane> lanes = salesLanesOf(picture, boardPlace());
        // Both enabled lanes exist even though dine-in has no sale, so index 1 is takeaway.
        QCOMPARE(lanes.size(), std::size_t(2));
        const SalesLane &lane = lanes[1];
        QCOMPARE(int(lane.cards.size()), cards);
        // The last card says "more" exactly when something is hidden; on an ordinary card the
        // hidden count is 0.
        QCOMPARE(lane.cards.back().kind == SalesCard::Kind::more, hidden > 0);
        QCOMPARE(lane.cards.back().hidden, hidden);
    }

    // A print starting is one changed card, a sale rung meanwhile one inserted card and one changed
    // lane count; nothing resets.
    void lanesChangeByRows() {
        SalesLanesModel lanes;
        // The tester checks the model's signals and indexes on each change and reports a breach as
        // a test failure. It is attached while the model is empty, so the first filling is covered
        // too.
        QAbstractItemModelTester laneTester(&lanes, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SalesPicture picture{.pickedDay = boardBusinessDate};
        picture.daySales = std::vector<Json>{boardSale(1, "takeaway"), boardSale(2, "takeaway")};
        lanes.show(salesLanesOf(picture, boardPlace()));
        QCOMPARE(lanes.rowCount(), 2);
        // The lane's card model has to stay the same object from one show() to the next: the spies
        // below, like a view, hang on it and would hear nothing from a new one.
        SalesCardsModel *cards = lanes.cardsOf(u"takeaway"_s);
        QVERIFY(cards);
        QCOMPARE(lanes.data(lanes.index(1), SalesLanesModel::CardsRole).value<QObject *>(), cards);
        QAbstractItemModelTester cardTester(cards, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(cards, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(cards, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(cards, &QAbstractItemModel::modelReset);
        QSignalSpy laneChanged(&lanes, &QAbstractItemModel::dataChanged);

        // Sale 2 is the second card, so only row 1 may change; the lane's own row holds nothing
        // that depends on printing and stays silent.
        picture.printing = {2};
        lanes.show(salesLanesOf(picture, boardPlace()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QVERIFY(cards->data(cards->index(1), SalesCardsModel::PrintingRole).toBool());
        QCOMPARE(laneChanged.count(), 0);

        // The waiting sale goes in at the top, so the insertion is at row 0 and the two sales move
        // down. Moving is no change of their data, which is why the count of changed cards stays
        // at 1.
        picture.waiting = {boardRow(u"w-1"_s, u"pending"_s)};
        lanes.show(salesLanesOf(picture, boardPlace()));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(cards->data(cards->index(0), SalesCardsModel::KindRole).toString(), u"waiting"_s);
        QCOMPARE(changed.count(), 1);
        // The lane's count goes from 2 to 3, the one change that reaches the lanes' own row.
        QCOMPARE(laneChanged.count(), 1);
        QCOMPARE(lanes.data(lanes.index(1), SalesLanesModel::CountRole).toInt(), 3);
        // A reset would make a view build all its cards again and lose its place, which these row
        // changes are there to avoid.
        QCOMPARE(reset.count(), 0);
    }

    // Enabled lanes in the shop's order, each with its hint; types the shop does not offer go to
    // "Other" at the end; the outbox's sales come first in their lane.
    void lanesByOrderType() {
        SalesPicture picture{.pickedDay = boardBusinessDate};
        picture.daySales =
            std::vector<Json>{boardSale(1, "takeaway"), boardSale(2, "retail"), boardSale(3, "takeaway")};
        picture.daySales->push_back(boardSale(4, "dine_in"));
        // A sale without a type cannot be matched to an enabled lane and ends up in "Other", as do
        // the retail sale and the waiting delivery.
        picture.daySales->back().erase("type");
        picture.waiting = {boardRow(u"w-1"_s, u"pending"_s, "takeaway"),
                           boardRow(u"w-2"_s, u"pending"_s, "delivery")};
        const std::vector<SalesLane> lanes = salesLanesOf(picture, boardPlace());
        QCOMPARE(lanes.size(), std::size_t(3));
        // An enabled lane without sales is kept and says so in its hint, so the board's columns do
        // not come and go during the day.
        QCOMPARE(lanes[0].title, u"Dine-in"_s);
        QCOMPARE(lanes[0].hint, u"Nothing rung"_s);
        QVERIFY(lanes[0].cards.empty());
        QCOMPARE(lanes[1].title, u"Takeaway"_s);
        QStringList keys;
        for (const SalesCard &card : lanes[1].cards)
            keys.append(card.key);
        // Waiting first, then the service's sales in the order they were read. The prefixes keep
        // the keys of the two sources apart.
        QCOMPARE(keys, (QStringList{u"waiting-w-1"_s, u"sale-1"_s, u"sale-3"_s}));
        QCOMPARE(lanes[2].key, u"other"_s);
        QCOMPARE(lanes[2].title, u"Other"_s);
        // "Other" is no type the shop offers, so it has no hint.
        QCOMPARE(lanes[2].hint, QString());
        keys.clear();
        for (const SalesCard &card : lanes[2].cards)
            keys.append(card.key);
        QCOMPARE(keys, (QStringList{u"waiting-w-2"_s, u"sale-2"_s, u"sale-4"_s}));

        // Only takeaway sale 1 is left. With nothing to put into it, the "Other" lane is gone,
        // unlike the enabled lanes, which stay when empty.
        picture.daySales->resize(1);
        picture.waiting.clear();
        QCOMPARE(salesLanesOf(picture, boardPlace()).size(), std::size_t(2));
    }

    // One sale with everything a card can show, then the same one voided, then an empty object.
    void saleCards() {
        Json sale = boardSale(7, "dine_in");
        sale["table_number"] = "12";
        sale["channel"] = "Foodpanda";
        // The sale's day differs from the picked one, which is what puts "4 Mar" into the line.
        sale["business_date"] = "2024-03-04";
        // Both times are given and the completion wins: the card says 12:05 AM, not 11:00 PM.
        sale["completed_at"] = localStamp(0, 5);
        sale["rung_at"] = localStamp(23, 0);
        sale["cashier"] = "Asha";
        // Covers a broken quantity, a missing name and a missing quantity. The card's count is 2 +
        // 1.5 + 1 + 0 + 1 = 5.5: an item without a quantity adds nothing to it.
        sale["items"] = Json::array({{{"name", "Tea"}, {"quantity", 2}},
                                     {{"name", "Bun"}, {"quantity", 1.5}},
                                     {{"quantity", 1}},
                                     {{"name", "Cake"}},
                                     {{"name", "Pie"}, {"quantity", 1}}});
        sale["payments"] = Json::array({{{"method", "cash"}, {"amount", 50}},
                                        {{"method", "card"}, {"method_label", "Visa"}, {"amount", 50}}});
        sale["returns"] = Json::array({{{"id", 1}}});

        SalesCard card = salesSaleCard(sale, boardBusinessDate, true);
        QCOMPARE(card.orderId, 7);
        QCOMPARE(card.title, u"A-7"_s);
        QCOMPARE(card.total, std::optional(100.0));
        QCOMPARE(card.meta,
                 (QStringList{u"Table 12"_s, u"Foodpanda"_s, u"4 Mar"_s, u"12:05 AM"_s, u"5.5 items"_s}));
        // Three items are named and the other two counted together. An item without a name is
        // called "Item".
        QCOMPARE(card.chips, (QStringList{u"Tea ×2"_s, u"Bun ×1.5"_s, u"Item ×1"_s, u"+2 more"_s}));
        // A payment goes by its label if it has one ("Visa") and otherwise by its method; cash has
        // a tone of its own.
        QCOMPARE(tagLabels(card),
                 (QStringList{u"Returned/warning"_s, u"Paid cash/success"_s, u"Paid Visa/info"_s}));
        QCOMPARE(card.cashier, u"Asha"_s);
        QVERIFY(card.printing);
        QVERIFY(!card.voided);

        // No day picked: no day in the line; a voided sale is tagged so and not paid.
        sale["status"] = "voided";
        // Without a completion time the card falls back to the time the sale was rung, 11:00 PM.
        sale.erase("completed_at");
        sale["items"] = Json::array({{{"name", "Tea"}, {"quantity", 1}}});
        card = salesSaleCard(sale, std::nullopt, false);
        QCOMPARE(card.meta, (QStringList{u"Table 12"_s, u"Foodpanda"_s, u"11:00 PM"_s, u"1 item"_s}));
        QVERIFY(card.voided);
        // The payments are still in the sale, but a voided one shows no "Paid" tag. The return's
        // tag stays, after the void.
        QCOMPARE(tagLabels(card), (QStringList{u"Voided/danger"_s, u"Returned/warning"_s}));

        // Nothing but what the lenient readers make of nothing.
        card = salesSaleCard(Json::object(), boardBusinessDate, false);
        QCOMPARE(card.title, u"—"_s);
        QCOMPARE(card.orderId, 0);
        QCOMPARE(card.total, std::optional(0.0));
        QVERIFY(card.meta.isEmpty());
    }

    // A sale's id is a whole number within the 64-bit range, given as a number or as its digits;
    // anything else is no id (0), never cut or clamped into another sale's.
    void saleIds_data() {
        QTest::addColumn<Json>("id");
        QTest::addColumn<qint64>("orderId");
        QTest::newRow("number") << Json(41) << qint64(41);
        QTest::newRow("whole decimal") << Json(41.0) << qint64(41);
        QTest::newRow("digits") << Json(" 41 ") << qint64(41);
        // The highest 64-bit number as digits must come through exactly; reading it by way of a
        // double would round it.
        QTest::newRow("highest digits") << Json("9223372036854775807") << std::numeric_limits<qint64>::max();
        // 41.9 is refused and not cut to 41, since 41 could be another sale and the card would
        // open the wrong one.
        QTest::newRow("fraction") << Json(41.9) << qint64(0);
        QTest::newRow("fraction as text") << Json("41.9") << qint64(0);
        QTest::newRow("1e80") << jsonOf("1e80") << qint64(0);
        QTest::newRow("-1e80") << jsonOf("-1e80") << qint64(0);
        QTest::newRow("1e80 as text") << Json("1e80") << qint64(0);
        // An unsigned number above the signed range, which must not wrap round into a negative id.
        QTest::newRow("beyond the 64-bit range")
            << Json(std::numeric_limits<std::uint64_t>::max()) << qint64(0);
        QTest::newRow("not a number") << Json("A-7") << qint64(0);
    }
    void saleIds() {
        QFETCH(Json, id);
        QFETCH(qint64, orderId);
        const SalesCard card = salesSaleCard(Json{{"id", id}, {"order_no", "A-7"}}, boardBusinessDate, false);
        QCOMPARE(qint64(card.orderId), orderId);
        // The sales of one drawer are picked by the same reading of "shift_id".
        SalesPicture picture;
        picture.daySales = std::vector<Json>{Json{{"id", 1}, {"shift_id", id}}};
        // For an id that cannot be read, drawer 0 is picked. The sale must still not be listed:
        // "no id" is not a drawer numbered 0 to which all unreadable sales belong.
        picture.pickedShiftId = orderId;
        QCOMPARE(salesShownOf(picture).sales.size(), std::size_t(orderId != 0 ? 1 : 0));
    }

    void clocks_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("text");
        // The twelve-hour clock has no hour 0: midnight and noon both read 12, told apart by AM
        // and PM. The hour is not padded, the minute is, as in 9:05.
        QTest::newRow("just after midnight") << 0 << 5 << u"12:05 AM"_s;
        QTest::newRow("afternoon") << 13 << 30 << u"1:30 PM"_s;
        QTest::newRow("noon") << 12 << 0 << u"12:00 PM"_s;
        QTest::newRow("morning") << 9 << 5 << u"9:05 AM"_s;
    }
    void clocks() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, text);
        // The stamp is written in UTC and read back as local time, so the expected text holds in
        // any zone.
        QCOMPARE(salesClockOf(Json(localStamp(hour, minute))), text);
    }

    // The board reads waiting sales without their payloads: the lane is their stored order type,
    // and only the cards the lanes show are read whole and made.
    void waitingCardsOnlyForWhatShows_data() {
        // The expected number of takeaway cards to be read: eight while the lane is cut, all
        // eleven waiting ones once it is opened.
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("takeawayCards");
        QTest::newRow("cut at eight") << false << 8;
        QTest::newRow("opened") << true << 11;
    }
    void waitingCardsOnlyForWhatShows() {
        QFETCH(bool, opened);
        QFETCH(int, takeawayCards);
        SalesPicture picture{.pickedDay = boardBusinessDate};
        picture.daySales = std::vector<Json>{boardSale(1, "takeaway")};
        for (int i = 1; i <= 12; ++i) {
            // No payload is set, so the lane can only come from the stored order type. Rows 1 to
            // 11 are takeaway and row 12 is dine-in.
            OutboxOrder row{.id = i, .clientUuid = u"w-%1"_s.arg(i), .status = u"pending"_s};
            row.orderType = i == 12 ? u"dine_in"_s : u"takeaway"_s;
            picture.waiting.push_back(row);
        }
        if (opened) picture.openLanes = {u"takeaway"_s};
        const std::vector<std::int64_t> missing = salesWaitingCardsMissing(picture, boardPlace());
        // Row 12 is always wanted, as it stands alone in its lane; of the takeaway rows only those
        // within the cut are.
        std::vector<std::int64_t> expected{12};
        for (int i = 1; i <= takeawayCards; ++i)
            expected.push_back(i);
        // Compared as sets: which rows are to be read matters here, not the order in which they
        // are named.
        QCOMPARE(std::set(missing.begin(), missing.end()), std::set(expected.begin(), expected.end()));

        // The cards are made with a title only, so their keys must be given to them by the lanes.
        // With all of them in place nothing more is missing; if something were, the board would go
        // on reading.
        for (const std::int64_t id : missing)
            picture.waitingCards[id] = {.kind = SalesCard::Kind::waiting, .title = u"card %1"_s.arg(id)};
        QVERIFY(salesWaitingCardsMissing(picture, boardPlace()).empty());
        const std::vector<SalesLane> lanes = salesLanesOf(picture, boardPlace());
        QCOMPARE(lanes[0].cards.size(), std::size_t(1));
        QCOMPARE(lanes[0].cards[0].title, u"card 12"_s);
        // The key comes from the row's client id, the title from the card that was filled in.
        QCOMPARE(lanes[0].cards[0].key, u"waiting-w-12"_s);
        const SalesLane &takeaway = lanes[1];
        QCOMPARE(takeaway.cards.front().title, u"card 1"_s);
        QCOMPARE(takeaway.cards.front().key, u"waiting-w-1"_s);
        if (opened) {
            // Eleven waiting sales and the service's one make twelve, the service's sale last.
            QCOMPARE(takeaway.cards.size(), std::size_t(12));
            QCOMPARE(takeaway.cards.back().key, u"sale-1"_s);
        } else {
            // Eight cards and the "more" card. It hides 12 − 8 = 4: three waiting sales that were
            // never read whole, and the service's sale.
            QCOMPARE(takeaway.cards.size(), std::size_t(9));
            QCOMPARE(takeaway.cards.back().kind, SalesCard::Kind::more);
            QCOMPARE(takeaway.cards.back().hidden, 4);
        }
    }

    void waitingCards() {
        // The menu knows variant 100 as a size of "Margherita". Variant 999 is left out on
        // purpose, to get an item the menu cannot name.
        const Menu menu = Menu::fromBundle(Json{{"products", jsonOf(R"([
            {"id": 10, "name": "Margherita", "category_id": 1,
             "variants": [{"id": 100, "name": "Large", "price": 850}]}])")}});
        OutboxOrder row = boardRow(u"w-1"_s, u"rejected"_s);
        row.payload = QString::fromStdString(
            Json{{"type", "takeaway"},
                 {"table_number", "4"},
                 {"items", Json::array({{{"variant_id", 100}, {"quantity", 2}}, {{"variant_id", 999}}})},
                 {"payments", Json::array({{{"method", "cash"}}})}}
                .dump());
        row.quotedTotals = uR"({"total": 1700})"_s;
        // The time is made from local 13:30, so the card's "1:30 PM" does not depend on the
        // machine's zone.
        row.rungAt = LocalTime::fromUtc(UtcTime::fromMilliseconds(
            QDateTime(QDate(2024, 3, 5), QTime(13, 30), Qt::LocalTime).toMSecsSinceEpoch()));
        SalesCard card = salesWaitingCard(row, &menu);
        QCOMPARE(card.title, u"FT-0001"_s);
        QCOMPARE(card.total, std::optional(1700.0));
        QCOMPARE(card.meta, (QStringList{u"Table 4"_s, u"1:30 PM"_s, u"2 items"_s}));
        // The chip has the product's name, found through the variant's id. The second item has
        // neither a known variant nor a quantity and reads "Item ×1".
        QCOMPARE(card.chips, (QStringList{u"Margherita ×2"_s, u"Item ×1"_s}));
        // A refused sale is marked for a manager and still shows how it was paid.
        QCOMPARE(tagLabels(card), (QStringList{u"Needs a manager/danger"_s, u"Paid cash/success"_s}));

        row.status = u"pending"_s;
        // Once the row has an order number, that takes the place of the local reference "FT-0001"
        // as the title.
        row.orderNo = u"A-1042"_s;
        // A quoted total given as text is not taken for an amount, so the card has no total at
        // all, which is not the same as 0.
        row.quotedTotals = uR"({"total": "1700"})"_s;
        card = salesWaitingCard(row, nullptr);
        QCOMPARE(card.title, u"A-1042"_s);
        QVERIFY(!card.total);
        // Without a menu no item can be named, but the quantities are still shown.
        QCOMPARE(card.chips, (QStringList{u"Item ×2"_s, u"Item ×1"_s}));
        QCOMPARE(card.tags.front().label, u"Waiting to sync"_s);
    }

    void figures_data() {
        QTest::addColumn<Json>("methods");
        QTest::addColumn<std::optional<double>>("amount");
        QTest::addColumn<QStringList>("lines");
        // Cash is left out and so is the bank with its 0. With two methods left, the cell has no
        // single amount and lists each; a method without a label goes by its own name, "wallet".
        QTest::newRow("card and wallet")
            << Json::array({{{"method", "cash"}, {"amount", 900}},
                            {{"method", "card"}, {"label", "Card"}, {"amount", 500}},
                            {{"method", "wallet"}, {"amount", 300}},
                            {{"method", "bank"}, {"label", "Bank"}, {"amount", 0}}})
            << std::optional<double>() << QStringList{u"Card Rs 500.00"_s, u"wallet Rs 300.00"_s};
        // One method alone gives its amount to the cell, and its line is only the name.
        QTest::newRow("card alone") << Json::array({{{"method", "card"}, {"label", "Card"}, {"amount", 500}}})
                                    << std::optional<double>(500) << QStringList{u"Card"_s};
        // With nothing but cash the cell has no amount and says so in words.
        QTest::newRow("cash alone") << Json::array({{{"method", "cash"}, {"amount", 900}}})
                                    << std::optional<double>() << QStringList{u"Nothing yet"_s};
    }
    void figures() {
        QFETCH(Json, methods);
        QFETCH(std::optional<double>, amount);
        QFETCH(QStringList, lines);
        const std::vector<SalesFigure> cells = salesFiguresOf(Json{{"total_sales", 1700},
                                                                   {"orders_count", 1},
                                                                   {"expected_cash", 1900},
                                                                   {"opening_float", 1000},
                                                                   {"by_payment_method", methods}},
                                                              u"Rs"_s);
        // Takings, cash and not cash; the fourth cell seen in the next test is missing here
        // because there are no refunds.
        QCOMPARE(cells.size(), std::size_t(3));
        // The count is worded for one: "1 sale", while 0 reads "0 sales".
        QCOMPARE(cells[0].lines, QStringList{u"1 sale"_s});
        QCOMPARE(cells[1].lines, QStringList{u"Float Rs 1,000.00"_s});
        QCOMPARE(cells[2].label, u"Not cash"_s);
        QCOMPARE(cells[2].amount, amount);
        QCOMPARE(cells[2].lines, lines);
    }

    void figuresWithRefunds() {
        const std::vector<SalesFigure> cells =
            salesFiguresOf(Json{{"cash_sales", 50}, {"cash_refunds", 20}}, u"$"_s);
        QCOMPARE(cells.size(), std::size_t(4));
        // No "total_sales" means no amount, not an amount of 0; the count of sales does fall back
        // to 0.
        QVERIFY(!cells[0].amount);
        QCOMPARE(cells[0].lines, QStringList{u"0 sales"_s});
        // The minus stands before the currency. Without an opening float there is no "Float" line.
        QCOMPARE(cells[1].lines, (QStringList{u"Cash sales $ 50.00"_s, u"Cash refunded -$ 20.00"_s}));
        QCOMPARE(cells[3].label, u"Cash refunded"_s);
        // A refund adds a cell of its own at the end, as a positive amount, since its label
        // already says which way the money went.
        QCOMPARE(cells[3].amount, std::optional(20.0));
    }

    // The card's figure adds up on the card: every row the declaration lists that makes it.
    void cashInTheDrawerListsEveryRowThatMakesIt() {
        // The rows add up to the expected cash: 1000 + 850 − 150 + 500 − 200 − 120.50 − 300 =
        // 1579.50. The receipts, staff and banked amounts are 0 and get no row.
        const std::vector<SalesFigure> cells = salesFiguresOf(Json{{"opening_float", 1000},
                                                                   {"cash_sales", 850},
                                                                   {"cash_refunds", 150},
                                                                   {"cash_receipts", 0},
                                                                   {"cash_in_total", 500},
                                                                   {"cash_out_total", 200},
                                                                   {"cash_paid_out", 120.5},
                                                                   {"cash_to_suppliers", 300},
                                                                   {"cash_to_staff", 0},
                                                                   {"cash_banked", 0},
                                                                   {"expected_cash", 1579.5}},
                                                              u"Rs"_s);
        QCOMPARE(cells[1].label, u"Cash in the drawer"_s);
        QCOMPARE(cells[1].amount, std::optional(1579.5));
        // Money that leaves the drawer carries a minus, so the lines can be added up as they
        // stand.
        QCOMPARE(cells[1].lines,
                 (QStringList{u"Float Rs 1,000.00"_s, u"Cash sales Rs 850.00"_s,
                              u"Cash refunded -Rs 150.00"_s, u"Cash in Rs 500.00"_s, u"Cash out -Rs 200.00"_s,
                              u"Paid out (expenses) -Rs 120.50"_s, u"Paid to suppliers -Rs 300.00"_s}));
    }

    // A closed drawer's figures say what was expected in it and what was counted, never "Cash in the
    // drawer": the count with its difference, or that it was not counted.
    void closedDrawer_data() {
        QTest::addColumn<Json>("counted");
        QTest::addColumn<Json>("variance");
        QTest::addColumn<std::optional<double>>("amount");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QStringList>("lines");
        // The difference is the count less what was expected: 1850 − 1900 = −50 reads "Short Rs
        // 50.00", with the word in place of the sign, and 1920.50 gives "Over Rs 20.50".
        QTest::newRow("balanced") << Json(1900) << Json(0) << std::optional(1900.0) << u"success"_s
                                  << QStringList{u"Balanced"_s};
        QTest::newRow("short") << Json(1850) << Json(-50) << std::optional(1850.0) << u"warning"_s
                               << QStringList{u"Short Rs 50.00"_s};
        QTest::newRow("over") << Json(1920.5) << Json(20.5) << std::optional(1920.5) << u"warning"_s
                              << QStringList{u"Over Rs 20.50"_s};
        // A null count gives no amount and a warning; it must not read as a count of 0, which
        // would be a whole drawer short.
        QTest::newRow("not counted") << Json(nullptr) << Json(nullptr) << std::optional<double>()
                                     << u"warning"_s << QStringList{u"Not counted"_s};
    }
    void closedDrawer() {
        QFETCH(Json, counted);
        QFETCH(Json, variance);
        QFETCH(std::optional<double>, amount);
        QFETCH(QString, tone);
        QFETCH(QStringList, lines);
        // "closed_at" is the field that sets this apart from the open drawers above; it brings the
        // "Counted" cell and the other label for the expected cash.
        const std::vector<SalesFigure> cells = salesFiguresOf(Json{{"total_sales", 1700},
                                                                   {"orders_count", 2},
                                                                   {"opening_float", 1000},
                                                                   {"cash_sales", 900},
                                                                   {"expected_cash", 1900},
                                                                   {"closed_at", "2024-03-05T09:15:00Z"},
                                                                   {"counted_cash", counted},
                                                                   {"cash_variance", variance}},
                                                              u"Rs"_s);
        QStringList labels;
        for (const SalesFigure &cell : cells)
            labels << cell.label;
        QCOMPARE(labels,
                 (QStringList{u"Takings"_s, u"Expected in the drawer"_s, u"Counted"_s, u"Not cash"_s}));
        QCOMPARE(cells[1].amount, std::optional(1900.0));
        // The rows that make up the figure stay on the closed card: 1000 + 900 = 1900.
        QCOMPARE(cells[1].lines, (QStringList{u"Float Rs 1,000.00"_s, u"Cash sales Rs 900.00"_s}));
        QCOMPARE(cells[2].amount, amount);
        QCOMPARE(cells[2].tone, tone);
        QCOMPARE(cells[2].lines, lines);
    }

    // The drawers of the day's sales, the earlier first, and the current one on its business day.
    void drawersOffered() {
        // Sales 1 and 3 name the same drawer 22 with different details; the first one met is kept.
        // The drawer in sale 4 has its id as text and the one in sale 5 is no object, so neither
        // is offered.
        const std::vector<Json> sales{
            {{"id", 1}, {"shift", {{"id", 22}, {"opened_at", localStamp(14, 0)}, {"opened_by", "Bilal"}}}},
            {{"id", 2}, {"shift", {{"id", 21}, {"opened_at", localStamp(9, 5)}, {"opened_by", "Asha"}}}},
            {{"id", 3}, {"shift", {{"id", 22}, {"opened_at", localStamp(1, 0)}, {"is_open", true}}}},
            {{"id", 4}, {"shift", {{"id", "23"}}}},
            {{"id", 5}, {"shift", 24}}};
        LocalShift current;
        current.serverId = 30;
        current.openedAt = UtcTime::fromMilliseconds(
            QDateTime(QDate(2024, 3, 5), QTime(16, 0), Qt::LocalTime).toMSecsSinceEpoch());
        // The input points at the list of sales and does not own it, so the list has to live until
        // the drawers are worked out.
        SalesShiftsInput input{.daySales = &sales,
                               .current = current,
                               .pickedDay = boardBusinessDate,
                               .businessDate = boardBusinessDate};
        std::vector<SalesShift> shifts = salesShiftsOf(input);
        // Drawers 21 and 22 from the sales, and the current 30, which no sale names yet; it is
        // added because the picked day is the business day.
        QCOMPARE(shifts.size(), std::size_t(3));
        // The earlier drawer comes first although its sale came second in the list.
        QCOMPARE(shifts[0].serverId, 21);
        QCOMPARE(shifts[0].title(), u"Opened 9:05 AM · Asha"_s);
        QCOMPARE(shifts[0].shortLabel(), u"Shift from 9:05 AM"_s);
        QCOMPARE(shifts[1].serverId, 22);
        // Opened at 2:00 PM by Bilal, as in sale 1. Had sale 3 been taken over it, this would read
        // 1:00 AM and have no name.
        QCOMPARE(shifts[1].title(), u"Opened 2:00 PM · Bilal"_s);
        QCOMPARE(shifts[2].serverId, 30);
        QCOMPARE(shifts[2].shortLabel(), u"This shift"_s);
        // Nobody is known to have opened it, so the title ends after the time, without a
        // separator.
        QCOMPARE(shifts[2].title(), u"Opened 4:00 PM"_s);

        // No drawer picked means the whole day; a picked drawer that is not among those offered
        // still gets a plain "Shift".
        QCOMPARE(salesShiftLabel(shifts, std::nullopt), u"Whole day"_s);
        QCOMPARE(salesShiftLabel(shifts, 22), u"Shift from 2:00 PM"_s);
        QCOMPARE(salesShiftLabel(shifts, 99), u"Shift"_s);

        // Another day: no current drawer. A drawer without an opening time sorts first.
        input.pickedDay = u"2024-03-04"_s;
        std::vector<Json> more = sales;
        more.push_back({{"id", 6}, {"shift", {{"id", 25}, {"is_open", true}}}});
        input.daySales = &more;
        shifts = salesShiftsOf(input);
        QCOMPARE(shifts.size(), std::size_t(3));
        QCOMPARE(shifts[0].serverId, 25);
        // Without an opening time there is nothing to put in the title, but an open drawer still
        // has its short label.
        QCOMPARE(shifts[0].title(), QString());
        QCOMPARE(shifts[0].shortLabel(), u"This shift"_s);
    }

    void dateBounds() {
        SalesDateBounds bounds = salesDateBounds(boardBusinessDate, std::nullopt, QDate(2030, 1, 1));
        // The business date is the limit and not the later date passed in last, so no day beyond
        // the till's own can be picked.
        QCOMPARE(bounds.latest, QDate(2024, 3, 5));
        // 365 days back, not a calendar year: the span contains 29 February 2024, so it ends on 6
        // March and not on the 5th.
        QCOMPARE(bounds.earliest, QDate(2023, 3, 6));
        QCOMPARE(bounds.shown, QDate(2024, 3, 5));
        // "5 March" is not a date that can be read, so the last argument becomes the limit. The
        // picked day is shown whenever there is one.
        bounds = salesDateBounds(u"5 March"_s, u"2024-01-02"_s, QDate(2030, 1, 1));
        QCOMPARE(bounds.latest, QDate(2030, 1, 1));
        QCOMPARE(bounds.shown, QDate(2024, 1, 2));
    }

    void readQueriesAndKeys_data() {
        QTest::addColumn<std::optional<qint64>>("terminal");
        QTest::addColumn<std::optional<QString>>("day");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("key");
        // The query is written as "name=value" pairs in the order they are sent. A missing
        // terminal or day is left out of the query, while the key keeps a place for it: 0 for the
        // terminal and "latest" for the day.
        QTest::newRow("a till on its day")
            << std::optional<qint64>(7) << std::optional<QString>(boardBusinessDate)
            << u"status=completed,voided terminal_id=7 business_date=2024-03-05 per_page=200"_s
            << u"sales:7:2024-03-05"_s;
        QTest::newRow("no business date")
            << std::optional<qint64>(7) << std::optional<QString>()
            << u"status=completed,voided terminal_id=7 per_page=200"_s << u"sales:7:latest"_s;
        QTest::newRow("no terminal") << std::optional<qint64>() << std::optional<QString>(boardBusinessDate)
                                     << u"status=completed,voided business_date=2024-03-05 per_page=200"_s
                                     << u"sales:0:2024-03-05"_s;
    }
    void readQueriesAndKeys() {
        QFETCH(std::optional<qint64>, terminal);
        QFETCH(std::optional<QString>, day);
        QFETCH(QString, query);
        QFETCH(QString, key);
        // Turns the pairs into one line, so that a difference in names, values or order shows up
        // in a single comparison.
        const auto text = [](const ApiQuery &items) {
            QStringList pairs;
            for (const auto &[name, value] : items)
                pairs.append(name + u'=' + value);
            return pairs.join(u' ');
        };
        // qint64 and std::int64_t can be different types of the same width, so the value is
        // carried over explicitly.
        const std::optional<std::int64_t> id =
            terminal ? std::optional<std::int64_t>(*terminal) : std::nullopt;
        QCOMPARE(text(salesDayQuery(id, day)), query);
        QCOMPARE(salesDayKey(id, day), key);
        // The drawer's query is derived from the day's: the business date goes and the drawer
        // comes in before the page size, as in "status=completed,voided terminal_id=7 shift_id=11
        // per_page=200". A drawer may run past midnight, so a date would cut off part of its
        // sales.
        QCOMPARE(text(salesShiftQuery(id, 11)),
                 QString(query)
                     .replace(QRegularExpression(u" business_date=\\S+"_s), QString())
                     .replace(u" per_page"_s, u" shift_id=11 per_page"_s));
        // The drawer's keys hold neither terminal nor day, so they are the same for each row of
        // the table.
        QCOMPARE(salesShiftKey(11), u"sales:shift:11"_s);
        QCOMPARE(salesDeclarationKey(11), u"declaration:11"_s);
    }
};

QTEST_MAIN(TestSalesBoard)
#include "tst_sales_board.moc"
