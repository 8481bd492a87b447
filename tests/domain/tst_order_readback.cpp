/*
 * Checks how a till's copy of an order is brought together with the order read back from the
 * service. Tables cover identityOf, which decides whether a sent line and a listed line are the
 * same, and readBack, which works out which sends landed, whether another hand changed the order,
 * and the merged cart. A random run then uses readBack in a loop: hands ring, take off and send
 * against a model order that checks versions, a stale send is turned away and read back, and the
 * end state is compared with a tally kept on the side.
 */
#include "domain/order_readback.h"
#include "support/json_of.h"

#include <QTest>

#include <array>
#include <random>

using namespace Qt::StringLiterals;
using namespace order_readback;

Q_DECLARE_METATYPE(order_readback::Moved)

namespace readback_cases {

// The order as the service lists it: "items" in its own shape, and a version.
Json serviceOrder(const char *items, const char *version = "9") {
    // The default version 9 differs from the 1 that knownOf sets, so the check on back.version
    // shows that it comes from the order read and not from the till's copy.
    Json order = Json::object();
    order["lines_version"] = version;
    order["items"] = jsonOf(items);
    return order;
}

// "sends" is a list of {"items": [...], "answered": bool}.
Known knownOf(const char *items, const char *sends) {
    Known known{.items = jsonOf(items), .version = "1"};
    for (const Json &send : jsonOf(sends))
        known.sends.push_back({.items = send.at("items"), .answered = send.value("answered", false)});
    return known;
}

// Reduces a list of lines to a quantity per identity, so that lines in the sent and the listed
// shape can be compared. Zero quantities are dropped, which makes a line at 0 equal to no line. As
// the result is text, a failed QCOMPARE prints both sides.
QByteArray countsText(const Json &items) {
    const Counts counts = order_readback::countsOf(items);
    Json listed = Json::object();
    for (const auto &[identity, quantity] : counts)
        if (quantity != 0) listed[identity] = quantity;
    return QByteArray::fromStdString(listed.dump());
}

// A service holding one open order: every send carries all its lines against the version it was
// made on; the completion goes under a key, and the key sent again is answered with the paid order.
struct ModelOrder {
    Json lines = Json::array();
    // Goes up by one with each send that is taken. Payment leaves it as it is.
    int version = 1;
    // Empty while the order is open. Once it is set, sends are turned away and a payment is
    // answered by comparing keys.
    std::optional<int> paidKey{};
    double paid = 0;

    Json listed() const {
        Json items = Json::array();
        for (const Json &line : lines) {
            // Works on a copy, so the stored lines keep the sent shape. Variant 10 with
            // modifier_ids [5] comes out as product_variant_id 10 with modifiers [{"id": 5}];
            // quantity and notes pass through unchanged.
            Json item = line;
            item["product_variant_id"] = item["variant_id"];
            item.erase("variant_id");
            if (item.contains("modifier_ids")) {
                Json modifiers = Json::array();
                for (const Json &id : item["modifier_ids"])
                    modifiers.push_back(Json{{"id", id}});
                item["modifiers"] = modifiers;
                item.erase("modifier_ids");
            }
            items.push_back(item);
        }
        return Json{{"items", items},
                    {"lines_version", std::to_string(version)},
                    {"status", paidKey ? "completed" : "held"}};
    }
};

// Reads the sent shape: a line that had product_variant_id instead would be priced as variant 0.
// Variant 21 with a modifier costs 100 + 210 + 5 = 315.
double priceOf(const Json &item) {
    return 100 + 10 * item.value("variant_id", 0) + (item.contains("modifier_ids") ? 5 : 0);
}

double totalOf(const Json &items) {
    double total = 0;
    for (const Json &item : items)
        total += priceOf(item) * item.value("quantity", 1);
    return total;
}

// What becomes of one request. With requestLost nothing reaches the order, with answerLost the
// order changes but the hand is not told, and to the hand the two look alike. refused changes
// nothing and the hand knows it. A request drawn as taken can still be turned away for its
// version.
enum class Fate { taken, requestLost, answerLost, refused };

// A till or the waiter: what it knows of the order, and the lines it means the order to have.
struct Hand {
    // Sets the hand's own variants: 10 and 11 for 0, 20 and 21 for 1, 30 and 31 for 2. No two
    // hands ring the same variant.
    int who = 0;
    Known known;
    Json cart = Json::array();

    // Equal counts alone are not enough. Ring a first item, send it with the answer lost and take
    // it off again: cart and known items are both empty, yet the order holds the item. The pending
    // send keeps this false until a later send or read back settles it.
    bool done() const {
        return known.sends.empty() && order_readback::countsOf(cart) == order_readback::countsOf(known.items);
    }
};

// One seeded run: the order, the tally and the generator behind each random choice in it. Because
// all hands draw from the same generator, adding or moving a draw changes what a seed plays.
struct Run {
    std::mt19937 draw;
    ModelOrder order;
    // The expected end state, kept apart from the carts and the order: ring adds 1 under the
    // line's identity and takeOff subtracts 1 at the moment it happens, sent or not.
    Counts rung;
    int lost = 0;
    int turnedAway = 0;

    Fate fate() {
        switch (draw() % 6) {
        case 0:
            return Fate::requestLost;
        case 1:
            return Fate::answerLost;
        case 2:
            return Fate::refused;
        default:
            return Fate::taken;
        }
    }

    // What every path does with a read back: go on from the order as it is, the cart merged.
    void readBackInto(Hand &hand) {
        const Json now = order.listed();
        // Has to run before hand.known is replaced: it needs the old items and the pending sends
        // to tell the hand's own changes from another's.
        const ReadBack back = readBack(hand.known, hand.cart, now);
        hand.cart = back.merged;
        // Starts with no pending sends, since the read back has accounted for them. The items are
        // in the listed shape here and in the sent shape in the tables; both work because lines
        // are counted by identity.
        hand.known = Known{.items = now["items"], .version = back.version};
    }

    // Sends the whole cart against the version the hand last knew. One call is one tap: a stale
    // version gives a read back and a merged cart but no second try, so the caller has to send
    // again.
    void send(Hand &hand) {
        const Json body = hand.cart;
        const std::string expected = hand.known.version.value_or("");
        const Fate fate = this->fate();
        if (fate == Fate::requestLost || fate == Fate::refused) {
            ++lost;
            // Kept as pending because the hand cannot tell a lost request from a lost answer. A
            // refusal is an answer, so it leaves nothing pending.
            if (fate == Fate::requestLost) hand.known.sends.push_back({.items = body});
            return;
        }
        // For example, a send at version 1 whose answer was lost has moved the order to 2. The
        // hand's next send still says 1, ends up here, and the read back can find that the first
        // one landed.
        if (order.paidKey || expected != std::to_string(order.version)) {
            ++turnedAway;
            readBackInto(hand);
            return;
        }
        // Replaces all the lines, which loses nobody's work only because the versions matched: the
        // order has not changed since this hand last learned its state.
        order.lines = body;
        ++order.version;
        if (fate == Fate::answerLost) {
            ++lost;
            hand.known.sends.push_back({.items = body});
            return;
        }
        // Pending sends are dropped too. They cannot have landed: a landed one would have raised
        // the version, and this send would have been turned away.
        hand.known = Known{.items = order.listed()["items"], .version = std::to_string(order.version)};
    }

    void ring(Hand &hand) {
        Json item{{"variant_id", 10 * (hand.who + 1) + int(draw() % 2)}, {"quantity", 1}};
        if (draw() % 4 == 0) item["notes"] = "no ice";
        if (draw() % 4 == 1) item["modifier_ids"] = Json::array({5});
        rung[identityOf(item)] += 1;
        for (Json &line : hand.cart)
            if (identityOf(line) == identityOf(item)) {
                line["quantity"] = line.value("quantity", 1) + 1;
                return;
            }
        hand.cart.push_back(item);
    }

    void takeOff(Hand &hand) {
        // Whole-number division finds the hand's own variants: 21 / 10 = 2, which is who 1. Lines
        // merged in from other hands are left alone.
        std::vector<std::size_t> own;
        for (std::size_t i = 0; i < hand.cart.size(); ++i)
            if (hand.cart[i].value("variant_id", 0) / 10 == hand.who + 1) own.push_back(i);
        if (own.empty()) return;
        const std::size_t at = own[draw() % own.size()];
        Json &line = hand.cart[at];
        // The identity is read while the line still stands; line is a reference into the cart and
        // must not be used after the erase below.
        rung[identityOf(line)] -= 1;
        line["quantity"] = line.value("quantity", 1) - 1;
        if (line.value("quantity", 0) <= 0) hand.cart.erase(hand.cart.begin() + std::ptrdiff_t(at));
    }

    // The payment reads the order first, as the pay sheet does, and goes against the version read.
    bool pay(Hand &hand, int key) {
        if (!order.paidKey) {
            readBackInto(hand);
        }
        const Fate fate = this->fate();
        if (fate == Fate::requestLost || fate == Fate::refused) return false;
        // A retry after a lost answer: the earlier tap set the key but returned false. The same
        // key now returns true without paying a second time; another key returns false.
        if (order.paidKey) return *order.paidKey == key;
        if (hand.known.version != std::to_string(order.version)) return false;
        order.lines = hand.cart;
        order.paidKey = key;
        order.paid = totalOf(hand.cart);
        return fate == Fate::taken;
    }
};

} // namespace readback_cases

using namespace readback_cases;

class TestOrderReadback : public QObject {
    Q_OBJECT
private slots:
    // One line is one line only when all of what is made and charged is the same, whichever side
    // lists it.
    void lineIdentity_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<bool>("same");
        QTest::newRow("variant alone") << QByteArray(R"({"variant_id": 7, "quantity": 2})")
                                       << QByteArray(R"({"product_variant_id": 7, "quantity": 1})") << true;
        QTest::newRow("modifiers in another order")
            << QByteArray(R"({"variant_id": 7, "modifier_ids": [5, 6]})")
            << QByteArray(R"({"product_variant_id": 7, "modifiers": [{"id": 6}, {"id": 5}]})") << true;
        QTest::newRow("a topping more")
            << QByteArray(R"({"variant_id": 7, "modifier_ids": [5]})")
            << QByteArray(R"({"product_variant_id": 7, "modifiers": [{"id": 6}, {"id": 5}]})") << false;
        // The two sides name a pick's variant differently: product_variant_id when sent,
        // variant_id when listed. The next row adds a name to the listed pick, which must not
        // count.
        QTest::newRow("a deal pick swapped")
            << QByteArray(
                   R"({"variant_id": 7, "deal_selections": [{"deal_item_id": 1, "product_variant_id": 30, "quantity": 1}]})")
            << QByteArray(
                   R"({"product_variant_id": 7, "components": [{"deal_item_id": 1, "variant_id": 31, "quantity": 1}]})")
            << false;
        QTest::newRow("the same deal picks")
            << QByteArray(
                   R"({"variant_id": 7, "deal_selections": [{"deal_item_id": 1, "product_variant_id": 30, "quantity": 1}]})")
            << QByteArray(
                   R"({"product_variant_id": 7, "components": [{"deal_item_id": 1, "variant_id": 30, "quantity": 1, "name": "x"}]})")
            << true;
        // A listed unit_price counts as typed when original_unit_price has a value. With null
        // there, as in the next row, 12 is the menu's price and the line equals a sent one without
        // a price.
        QTest::newRow("a typed price")
            << QByteArray(R"({"variant_id": 7})")
            << QByteArray(R"({"product_variant_id": 7, "unit_price": 9.5, "original_unit_price": 12})")
            << false;
        QTest::newRow("the menu's price listed")
            << QByteArray(R"({"variant_id": 7})")
            << QByteArray(R"({"product_variant_id": 7, "unit_price": 12, "original_unit_price": null})")
            << true;
        QTest::newRow("the same typed price")
            << QByteArray(R"({"variant_id": 7, "unit_price": 9.5})")
            << QByteArray(R"({"product_variant_id": 7, "unit_price": 9.5, "original_unit_price": 12})")
            << true;
        QTest::newRow("a note") << QByteArray(R"({"variant_id": 7, "notes": "no ice"})")
                                << QByteArray(R"({"product_variant_id": 7})") << false;
        QTest::newRow("a blank note") << QByteArray(R"({"variant_id": 7, "notes": "  "})")
                                      << QByteArray(R"({"product_variant_id": 7})") << true;
        QTest::newRow("another second half")
            << QByteArray(R"({"variant_id": 7, "half_variant_id": 8})")
            << QByteArray(R"({"product_variant_id": 7, "half_variant_id": 9})") << false;
    }
    void lineIdentity() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, listed);
        QFETCH(bool, same);
        QCOMPARE(identityOf(jsonOf(sent)) == identityOf(jsonOf(listed)), same);
    }

    // Pizza is variant 1, cola 2, water 3 (rung with the same variant, "no ice" is another line).
    void readBackDecides_data() {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("sends");
        QTest::addColumn<QByteArray>("mine");
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<Moved>("moved");
        QTest::addColumn<int>("landed");
        // In these rows true exactly where merged has the same lines as the order, that is, where
        // the till has nothing left to send.
        QTest::addColumn<bool>("holdsMine");
        QTest::addColumn<QByteArray>("merged");

        const auto row = [](const char *name, const char *base, const char *sends, const char *mine,
                            const char *order, Moved moved, int landed, bool holds, const char *merged) {
            QTest::newRow(name) << QByteArray(base) << QByteArray(sends) << QByteArray(mine)
                                << QByteArray(order) << moved << landed << holds << QByteArray(merged);
        };
        const char *p2 = R"([{"variant_id": 1, "quantity": 2}])";
        const char *p2c1 = R"([{"variant_id": 1, "quantity": 2}, {"variant_id": 2, "quantity": 1}])";
        const char *none = "[]";

        // Mine only.
        row("mine only, queued round landed", p2,
            R"([{"items": [{"variant_id": 1, "quantity": 2}, {"variant_id": 2, "quantity": 1}]}])", p2c1,
            R"([{"product_variant_id": 1, "quantity": 2}, {"product_variant_id": 2, "quantity": 1}])",
            Moved::byMine, 1, true, p2c1);
        row("mine only, nothing sent yet", p2, none, p2c1, R"([{"product_variant_id": 1, "quantity": 2}])",
            Moved::notAtAll, 0, false, p2c1);
        row("mine only, the first of two queued rounds landed", R"([{"variant_id": 1, "quantity": 1}])",
            R"([{"items": [{"variant_id": 1, "quantity": 1}, {"variant_id": 2, "quantity": 1}]},
                {"items": [{"variant_id": 1, "quantity": 1}, {"variant_id": 2, "quantity": 1}, {"variant_id": 3, "quantity": 1}]}])",
            R"([{"variant_id": 1, "quantity": 1}, {"variant_id": 2, "quantity": 1}, {"variant_id": 3, "quantity": 1}])",
            R"([{"product_variant_id": 1, "quantity": 1}, {"product_variant_id": 2, "quantity": 1}])",
            Moved::byMine, 1, false,
            R"([{"variant_id": 1, "quantity": 1}, {"variant_id": 2, "quantity": 1}, {"variant_id": 3, "quantity": 1}])");
        row("mine only, a removal landed", p2c1, R"([{"items": [{"variant_id": 1, "quantity": 2}]}])", p2,
            R"([{"product_variant_id": 1, "quantity": 2}])", Moved::byMine, 1, true, p2);
        // The line with free_offer is left out of the counts; otherwise it would read as another
        // hand's addition.
        row("a free line the service added is none of the lines", p2, none, p2,
            R"([{"product_variant_id": 1, "quantity": 2}, {"product_variant_id": 9, "quantity": 1, "free_offer": {"id": 3}}])",
            Moved::notAtAll, 0, true, p2);

        // Theirs only.
        row("theirs only, an addition", p2, none, p2,
            R"([{"product_variant_id": 1, "quantity": 2}, {"product_variant_id": 2, "quantity": 1}])",
            Moved::byAnother, 0, true, p2c1);
        row("theirs only, a removal", p2, none, p2, R"([{"product_variant_id": 1, "quantity": 1}])",
            Moved::byAnother, 0, true, R"([{"variant_id": 1, "quantity": 1}])");
        // A topping changes the identity, so this is one line gone and another come. merged must
        // also turn the listed modifiers into modifier_ids.
        row("theirs only, a topping", R"([{"variant_id": 1, "quantity": 1, "modifier_ids": [5]}])", none,
            R"([{"variant_id": 1, "quantity": 1, "modifier_ids": [5]}])",
            R"([{"product_variant_id": 1, "quantity": 1, "modifiers": [{"id": 5}, {"id": 6}]}])",
            Moved::byAnother, 0, true, R"([{"variant_id": 1, "quantity": 1, "modifier_ids": [5, 6]}])");
        row("theirs only, a deal pick swapped",
            R"([{"variant_id": 7, "quantity": 1, "deal_selections": [{"deal_item_id": 1, "product_variant_id": 30, "quantity": 1}]}])",
            none,
            R"([{"variant_id": 7, "quantity": 1, "deal_selections": [{"deal_item_id": 1, "product_variant_id": 30, "quantity": 1}]}])",
            R"([{"product_variant_id": 7, "quantity": 1, "components": [{"deal_item_id": 1, "variant_id": 31, "quantity": 1}]}])",
            Moved::byAnother, 0, true,
            R"([{"variant_id": 7, "quantity": 1, "deal_selections": [{"deal_item_id": 1, "product_variant_id": 31, "quantity": 1}]}])");

        // Both.
        row("both add", p2, none, p2c1,
            R"([{"product_variant_id": 1, "quantity": 2}, {"product_variant_id": 3, "quantity": 1}])",
            Moved::byAnother, 0, false,
            R"([{"variant_id": 1, "quantity": 2}, {"variant_id": 2, "quantity": 1}, {"variant_id": 3, "quantity": 1}])");
        // Changes are added up, not overwritten: mine goes from 1 to 3, which is +2, and on top of
        // the 2 listed that makes 4.
        row("both change the quantity of one line", R"([{"variant_id": 1, "quantity": 1}])", none,
            R"([{"variant_id": 1, "quantity": 3}])", R"([{"product_variant_id": 1, "quantity": 2}])",
            Moved::byAnother, 0, false, R"([{"variant_id": 1, "quantity": 4}])");
        row("both take one off", p2, none, R"([{"variant_id": 1, "quantity": 1}])",
            R"([{"product_variant_id": 1, "quantity": 1}])", Moved::byAnother, 0, false, none);
        // A queued round that takes the cola off meets another till's removal of a pizza: neither
        // comes back.
        row("a queued round meets a removal", p2c1, R"([{"items": [{"variant_id": 1, "quantity": 2}]}])", p2,
            R"([{"product_variant_id": 1, "quantity": 1}, {"product_variant_id": 2, "quantity": 1}])",
            Moved::byAnother, 0, false, R"([{"variant_id": 1, "quantity": 1}])");
        row("a queued round meets both pizzas taken off", p2c1,
            R"([{"items": [{"variant_id": 1, "quantity": 2}]}])", p2,
            R"([{"product_variant_id": 2, "quantity": 1}])", Moved::byAnother, 0, false, none);
        row("a queued addition meets a removal", p2,
            R"([{"items": [{"variant_id": 1, "quantity": 2}, {"variant_id": 2, "quantity": 1}]}])", p2c1,
            R"([{"product_variant_id": 1, "quantity": 1}])", Moved::byAnother, 0, false,
            R"([{"variant_id": 1, "quantity": 1}, {"variant_id": 2, "quantity": 1}])");
        row("a line of mine and another's topping on the same pizza", R"([{"variant_id": 1, "quantity": 1}])",
            none, R"([{"variant_id": 1, "quantity": 1}, {"variant_id": 2, "quantity": 1}])",
            R"([{"product_variant_id": 1, "quantity": 1, "modifiers": [{"id": 6}]}])", Moved::byAnother, 0,
            false,
            R"([{"variant_id": 1, "quantity": 1, "modifier_ids": [6]}, {"variant_id": 2, "quantity": 1}])");

        // A send of unknown outcome.
        row("a lost cola that landed, then another till's pizza", none,
            R"([{"items": [{"variant_id": 2, "quantity": 1}]}])", R"([{"variant_id": 2, "quantity": 1}])",
            R"([{"product_variant_id": 2, "quantity": 1}, {"product_variant_id": 1, "quantity": 1}])",
            Moved::byAnother, 1, true,
            R"([{"variant_id": 2, "quantity": 1}, {"variant_id": 1, "quantity": 1}])");
        row("a lost cola that did not land, then another till's pizza", none,
            R"([{"items": [{"variant_id": 2, "quantity": 1}]}])", R"([{"variant_id": 2, "quantity": 1}])",
            R"([{"product_variant_id": 1, "quantity": 1}])", Moved::byAnother, 0, false,
            R"([{"variant_id": 2, "quantity": 1}, {"variant_id": 1, "quantity": 1}])");
        // Since the sent cola landed, it is the new base: 2 in the cart less 1 sent leaves 1 to
        // add to the 1 listed. Counted from the empty base, the merged cart would hold 3 colas.
        row("a lost cola that landed, a second cola rung since, another till's pizza", none,
            R"([{"items": [{"variant_id": 2, "quantity": 1}]}])", R"([{"variant_id": 2, "quantity": 2}])",
            R"([{"product_variant_id": 2, "quantity": 1}, {"product_variant_id": 1, "quantity": 1}])",
            Moved::byAnother, 1, false,
            R"([{"variant_id": 2, "quantity": 2}, {"variant_id": 1, "quantity": 1}])");
        // Read as not landed, the 2 pizzas would be added to the 1 listed and give 3. The single
        // pizza is taken as what is left of the round instead.
        row("a lost round that landed, then another till took one of its pizzas off", none,
            R"([{"items": [{"variant_id": 1, "quantity": 2}]}])", p2,
            R"([{"product_variant_id": 1, "quantity": 1}])", Moved::byAnother, 1, true,
            R"([{"variant_id": 1, "quantity": 1}])");
        // A send the service took is on the order: a state before it is no longer one the order
        // can stand in by this till's hand.
        row("an answered round, then another till took it off", R"([{"variant_id": 2, "quantity": 1}])",
            R"([{"items": [{"variant_id": 2, "quantity": 1}, {"variant_id": 1, "quantity": 1}], "answered": true}])",
            R"([{"variant_id": 2, "quantity": 1}, {"variant_id": 1, "quantity": 1}])",
            R"([{"product_variant_id": 2, "quantity": 1}])", Moved::byAnother, 1, true,
            R"([{"variant_id": 2, "quantity": 1}])");
    }
    void readBackDecides() {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, sends);
        QFETCH(QByteArray, mine);
        QFETCH(QByteArray, order);
        QFETCH(Moved, moved);
        QFETCH(int, landed);
        QFETCH(bool, holdsMine);
        QFETCH(QByteArray, merged);
        const ReadBack back = readBack(knownOf(base.constData(), sends.constData()), jsonOf(mine),
                                       serviceOrder(order.constData()));
        QCOMPARE(int(back.moved), int(moved));
        QCOMPARE(int(back.landed), landed);
        QCOMPARE(back.holdsMine, holdsMine);
        QCOMPARE(countsText(back.merged), countsText(jsonOf(merged)));
        QCOMPARE(back.version, std::optional<std::string>("9"));
    }

    // Two tills and a waiter ring, take off and send on one order, from their own copies, with
    // answers lost and requests refused; one till then pays. Whatever the interleaving, the order
    // holds what was rung less what was taken off, and is paid its total.
    void manyHandsOneOrder() {
        const quint32 first = qEnvironmentVariableIsSet("TAVRILO_FAULT_SEED")
                                  ? quint32(qEnvironmentVariableIntValue("TAVRILO_FAULT_SEED"))
                                  : quint32(std::random_device{}());
        qInfo("seed %u (TAVRILO_FAULT_SEED=%u replays it)", first, first);
        int lost = 0;
        int turnedAway = 0;
        for (quint32 seed = first; seed < first + 200; ++seed) {
            Run run{.draw = std::mt19937(seed)};
            std::array<Hand, 3> hands{Hand{.who = 0}, Hand{.who = 1}, Hand{.who = 2}};
            for (Hand &hand : hands)
                hand.known = Known{.items = Json::array(), .version = "1"};
            for (int step = 0; step < 40; ++step) {
                Hand &hand = hands[run.draw() % hands.size()];
                switch (run.draw() % 5) {
                case 0:
                case 1:
                    run.ring(hand);
                    break;
                case 2:
                    run.takeOff(hand);
                    break;
                default:
                    run.send(hand);
                    break;
                }
            }
            // Lets each hand bring its changes in. An earlier hand's copy may be behind once a
            // later one has sent, but its own lines are on the order by then. The cap of 200 ends
            // the loop if a hand never gets done.
            for (Hand &hand : hands)
                for (int tap = 0; tap < 200 && !hand.done(); ++tap)
                    run.send(hand);
            // Hands 0 and 1 are the tills; the waiter, hand 2, does not pay.
            Hand &paying = hands[run.draw() % 2];
            bool paid = false;
            for (int tap = 0; tap < 200 && !paid; ++tap)
                paid = run.pay(paying, int(seed));
            lost += run.lost;
            turnedAway += run.turnedAway;

            const QByteArray where = "seed " + QByteArray::number(seed);
            QVERIFY2(paid, where.constData());
            // rung keeps an entry at 0 for an item rung and taken off again, while the order has
            // no such line, so those entries are left out before comparing.
            Counts meant;
            for (const auto &[identity, quantity] : run.rung)
                if (quantity > 0) meant[identity] = quantity;
            QVERIFY2(order_readback::countsOf(run.order.lines) == meant, where.constData());
            QCOMPARE(run.order.paid, totalOf(run.order.lines));
        }
        qInfo("%d sends lost or refused, %d turned away as made on an older copy", lost, turnedAway);
    }

    // What another till did is told by its lines.
    void theirChangeIsSaid() {
        // The till's own cola belongs in neither list: it is missing from the order because it was
        // not sent, not because someone took it off.
        const ReadBack back =
            readBack(knownOf(R"([{"variant_id": 1, "quantity": 2}])", "[]"),
                     jsonOf(R"([{"variant_id": 1, "quantity": 2}, {"variant_id": 2, "quantity": 1}])"),
                     serviceOrder(R"([{"product_variant_id": 3, "quantity": 1, "notes": "no ice"}])"));
        // The expected line has no quantity, so it has to count as 1 to match.
        QCOMPARE(countsText(back.theirsAdded),
                 countsText(jsonOf(R"([{"variant_id": 3, "notes": "no ice"}])")));
        QCOMPARE(countsText(back.theirsTaken), countsText(jsonOf(R"([{"variant_id": 1, "quantity": 2}])")));
        // The merged list goes to the service as the till sends lines.
        for (const Json &item : back.merged)
            QVERIFY(item.contains("variant_id"));
    }
};

QTEST_GUILESS_MAIN(TestOrderReadback)
#include "tst_order_readback.moc"
