// The shop's order settings and the price right as the till screen reads them: each rule on its
// own over bundles of every shape, then the providers following a new bundle, a fetch that fell
// back to the till's copy, and a sign-in and sign-out.

#include "domain/order_settings.h"
#include "features/cart/price_override.h"
#include "shifts/shift_till.h"
#include "support/metatypes.h"
#include "support/outside_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// A bundle whose data carries this "settings" value (none: no bundle at all).
std::optional<CachedMenuBundle> settingsBundle(const std::optional<Json> &settings) {
    if (!settings) return std::nullopt;
    // The settings sit under "settings" in the bundle's data, next to a version; the bundle's
    // other members keep their defaults.
    return CachedMenuBundle{.data = Json{{"version", "v1"}, {"settings", *settings}}};
}
// Turns the optional into the pointer the rules take, null for no bundle. The pointer leads into
// the caller's optional, so the tests keep that optional in a local for as long as the pointer is
// used; one taken from a temporary would dangle once the statement ends.
const CachedMenuBundle *held(const std::optional<CachedMenuBundle> &bundle) {
    return bundle ? &*bundle : nullptr;
}

// The role is "cashier" whatever the argument says, so a different answer between two such
// sessions can only come from mayOverridePrice.
Session cashier(bool mayOverridePrice) {
    Session session;
    session.userName = u"Ana"_s;
    session.role = u"cashier"_s;
    session.mayOverridePrice = mayOverridePrice;
    return session;
}
} // namespace

class TestTillSettings : public QObject {
    Q_OBJECT
private slots:
    // One expected value serves three readers, since a row gives their three keys the same value
    // or none. Only a real JSON false turns a flag off; a missing key, null, 0 and text leave it
    // on.
    void flags_data() {
        QTest::addColumn<std::optional<Json>>("settings");
        QTest::addColumn<bool>("flags");
        QTest::newRow("no bundle") << std::optional<Json>() << true;
        // A list has no keys to look up, so the readers have to notice the wrong shape before they
        // search it and fall back to true.
        QTest::newRow("settings not a map") << std::optional<Json>(Json::array({1})) << true;
        QTest::newRow("settings empty") << std::optional<Json>(Json::object()) << true;
        const auto all = [](const Json &value) {
            return std::optional<Json>(Json{{"order.require_table_number", value},
                                            {"order.dine_in_holds_first", value},
                                            {"delivery.pay_on_return", value}});
        };
        QTest::newRow("false") << all(false) << false;
        QTest::newRow("true") << all(true) << true;
        // This is a string, not a boolean, and it is not converted: "false" in quotes still reads
        // as true.
        QTest::newRow("the text false") << all("false") << true;
        QTest::newRow("null") << all(nullptr) << true;
        QTest::newRow("the number 0") << all(0) << true;
    }
    void flags() {
        QFETCH(std::optional<Json>, settings);
        QFETCH(bool, flags);
        const auto bundle = settingsBundle(settings);
        QCOMPARE(tableRequiredBy(held(bundle)), flags);
        QCOMPARE(dineInHoldsFirstBy(held(bundle)), flags);
        QCOMPARE(deliveryPaysOnReturnBy(held(bundle)), flags);
    }

    // Only one key is set here, so a reader that looked up a neighbour's key would be caught. The
    // table above can't show that, as its rows treat the three keys alike.
    void flagsAreReadOneByOne() {
        const auto bundle = settingsBundle(Json{{"order.dine_in_holds_first", false}});
        QVERIFY(tableRequiredBy(held(bundle)));
        QVERIFY(!dineInHoldsFirstBy(held(bundle)));
        QVERIFY(deliveryPaysOnReturnBy(held(bundle)));
    }

    // The two results differ when the bundle gives no usable list: "enabled" falls back to
    // takeaway so there is something to sell, while "known" stays empty to tell that nothing was
    // set.
    void orderTypes_data() {
        QTest::addColumn<std::optional<Json>>("settings");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<std::optional<QStringList>>("known");
        const QStringList takeaway{u"takeaway"_s};
        const auto types = [](const Json &value) {
            return std::optional<Json>(Json{{"order.enabled_types", value}});
        };
        QTest::newRow("no bundle") << std::optional<Json>() << takeaway << std::optional<QStringList>();
        QTest::newRow("no setting") << std::optional<Json>(Json::object()) << takeaway
                                    << std::optional<QStringList>();
        // Braces around plain strings make a JSON list; they would make a map only if each element
        // were itself a pair starting with a string, as in the helper above.
        QTest::newRow("two types") << types(Json{"dine_in", "delivery"})
                                   << QStringList{u"dine_in"_s, u"delivery"_s}
                                   << std::optional(QStringList{u"dine_in"_s, u"delivery"_s});
        // An empty list counts as no setting rather than as "no types allowed", for both results.
        QTest::newRow("empty list") << types(Json::array()) << takeaway << std::optional<QStringList>();
        // A bare word is not taken as a list of one, so "dine_in" is dropped and takeaway stands.
        QTest::newRow("not a list") << types("dine_in") << takeaway << std::optional<QStringList>();
        // Elements that are not text are turned into text instead of being skipped: 1 becomes "1"
        // and keeps its place before "retail".
        QTest::newRow("a number and a word") << types(Json{1, "retail"}) << QStringList{u"1"_s, u"retail"_s}
                                             << std::optional(QStringList{u"1"_s, u"retail"_s});
        QTest::newRow("an unknown word passes") << types(Json{"catering"}) << QStringList{u"catering"_s}
                                                << std::optional(QStringList{u"catering"_s});
    }
    void orderTypes() {
        QFETCH(std::optional<Json>, settings);
        QFETCH(QStringList, enabled);
        QFETCH(std::optional<QStringList>, known);
        const auto bundle = settingsBundle(settings);
        QCOMPARE(orderTypesBy(held(bundle)).enabled, enabled);
        QCOMPARE(knownOrderTypesBy(held(bundle)), known);
    }

    // Four types have a label of their own; another word comes back as it stands, so "catering"
    // keeps its small first letter.
    void orderTypeLabels() {
        QCOMPARE(orderTypeLabel(u"dine_in"_s), u"Dine-in"_s);
        QCOMPARE(orderTypeLabel(u"takeaway"_s), u"Takeaway"_s);
        QCOMPARE(orderTypeLabel(u"delivery"_s), u"Delivery"_s);
        QCOMPARE(orderTypeLabel(u"retail"_s), u"Retail"_s);
        QCOMPARE(orderTypeLabel(u"catering"_s), u"catering"_s);
    }

    void priceOverride_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("bundle"); // 0 none, 1 from the service, 2 from the till's copy
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("needsNetwork");
        // Both the right and a menu fresh from the service are needed. With the right but no such
        // menu the answer is needsNetwork, since going online would then help.
        QTest::newRow("right, service menu") << true << true << 1 << true << false;
        QTest::newRow("right, the till's copy") << true << true << 2 << false << true;
        QTest::newRow("right, no menu") << true << true << 0 << false << true;
        // Without the right needsNetwork stays false even on the till's copy, because a connection
        // would change nothing for this user.
        QTest::newRow("no right, service menu") << true << false << 1 << false << false;
        QTest::newRow("no right, the till's copy") << true << false << 2 << false << false;
        QTest::newRow("nobody signed in") << false << false << 1 << false << false;
    }
    void priceOverride() {
        QFETCH(bool, signedIn);
        QFETCH(bool, right);
        QFETCH(int, bundle);
        QFETCH(bool, allowed);
        QFETCH(bool, needsNetwork);
        std::optional<CachedMenuBundle> menu;
        // 0 leaves the menu empty; 1 and 2 differ only in fromCache, which comes out false for 1
        // and true for 2.
        if (bundle > 0) menu = CachedMenuBundle{.fromCache = bundle == 2};
        const std::optional<Session> session = signedIn ? std::optional(cashier(right)) : std::nullopt;
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(priceOverrideFor(session, held(menu)),
                 (PriceOverride{.allowed = allowed, .needsNetwork = needsNetwork}));
    }

    void providersFollowTheBundle() {
        ShiftTill till;
        till.serveSettings(
            Json{{"order.enabled_types", {"dine_in", "delivery"}}, {"order.require_table_number", false}});
        // The references are taken before the first load and used to the end, so the checks show
        // the same provider objects changing with the bundle.
        auto &types = till.registry->read(orderTypesProvider);
        auto &known = till.registry->read(knownOrderTypesProvider);
        auto &table = till.registry->read(tableRequiredProvider);
        auto &holdsFirst = till.registry->read(dineInHoldsFirstProvider);
        auto &paysOnReturn = till.registry->read(deliveryPaysOnReturnProvider);
        till.loadBundle();
        QCOMPARE(types.value().enabled, (QStringList{u"dine_in"_s, u"delivery"_s}));
        QCOMPARE(known.value(), std::optional(QStringList{u"dine_in"_s, u"delivery"_s}));
        QCOMPARE(table.value(), false);
        // The served settings name neither this key nor the pay-on-return one, so both show their
        // default of true.
        QCOMPARE(holdsFirst.value(), true);
        QCOMPARE(paysOnReturn.value(), true);

        // Made after the first load, so it counts only what the second bundle causes.
        QSignalSpy typesChanged(&types, &DerivedValueBase::changed);
        till.serveSettings(Json{{"order.enabled_types", Json::array()}, {"delivery.pay_on_return", false}});
        till.loadBundle(true);
        QCOMPARE(types.value().enabled, QStringList{u"takeaway"_s});
        QCOMPARE(known.value(), std::optional<QStringList>());
        // The second bundle leaves the table key out, and the flag returns to true: the false from
        // the first bundle must not linger.
        QCOMPARE(table.value(), true);
        QCOMPARE(paysOnReturn.value(), false);
        // Going from two types to takeaway has to be announced once for the whole reload, not once
        // per step on the way.
        QCOMPARE(typesChanged.count(), 1);
    }

    // A menu from the service lets a user with the right type prices; the till's own copy, after a
    // fetch that failed, only tells that it needs the internet; signing out takes the right away.
    void priceRightFollowsTheMenuAndTheSession() {
        ShiftTill till;
        till.serveSettings(Json::object());
        auto &rights = till.registry->read(priceOverrideProvider);
        till.registry->set(sessionProvider, std::optional(cashier(true)));
        // Signed in with the right but before a menu is loaded, the answer is the same as with the
        // till's copy.
        QCOMPARE(rights.value(), (PriceOverride{.allowed = false, .needsNetwork = true}));
        till.loadBundle();
        QCOMPARE(rights.value(), (PriceOverride{.allowed = true, .needsNetwork = false}));

        // The load above has to come first: it is what leaves the till a copy to fall back on when
        // the service answers 503.
        till.service.on("GET", u"pos/offline-bundle"_s).reply(503);
        till.loadBundle(true);
        // Having no bundle would give the same price right as having the copy, so this check
        // proves that the fallback took place.
        QVERIFY(till.registry->read(bundleProvider).value()->fromCache);
        QCOMPARE(rights.value(), (PriceOverride{.allowed = false, .needsNetwork = true}));

        QSignalSpy changed(&rights, &DerivedValueBase::changed);
        till.registry->set(sessionProvider, std::optional<Session>());
        // Signing out clears needsNetwork as well as allowed, although the menu is still the
        // till's copy.
        QCOMPARE(rights.value(), PriceOverride{});
        QCOMPARE(changed.count(), 1);
        // A user without the right gives the same empty answer as nobody signed in.
        till.registry->set(sessionProvider, std::optional(cashier(false)));
        QCOMPARE(rights.value(), PriceOverride{});
    }
};

QTEST_MAIN(TestTillSettings)
#include "tst_till_settings.moc"
