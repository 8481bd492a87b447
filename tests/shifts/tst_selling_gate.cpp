/*
 * Checks how values derived from the shop's JSON bundle are read and when they change. Two table
 * tests call the reading functions directly on a bundle built in memory, with a null pointer for
 * no bundle. The rest run a whole ShiftTill: serveSettings() sets what the service will answer,
 * loadBundle() fetches it, and the derived values held by the registry are then compared. Settings
 * must be served before the load that should see them, and later loads in the same test pass true.
 * Signal spies confirm that a derived value announces real changes only.
 */
#include "support/metatypes.h"
// The shop settings around drawers and the selling gate: the cash movement settings and
// "shifts.required" read from the bundle in use (only a boolean counts for the former; anything
// but false counts as required for the latter), both following every new bundle, and the gate
// that holds a paired till back while a required drawer is missing.

#include "core/app_state.h"
#include "domain/kept_bundle.h"
#include "features/shifts/cash_movement_settings.h"
#include "features/shifts/current_shift.h"
#include "shift_till.h"
#include "support/outside_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// A bundle with this data; none stands for no bundle loaded.
std::optional<CachedMenuBundle> bundleOf(const std::optional<Json> &data) {
    // An absent value stays absent, which is different from a bundle whose data is empty. The
    // tables use it for the state before anything has loaded.
    if (!data) return std::nullopt;
    return CachedMenuBundle{.data = *data};
}
// The pointer leads into the caller's optional, so the caller must keep that in a local for as
// long as the pointer is used, as the tests do with "held". Passing the result of bundleOf()
// directly would leave it dangling after the statement.
const CachedMenuBundle *pointerTo(const std::optional<CachedMenuBundle> &bundle) {
    return bundle ? &*bundle : nullptr;
}
// Keys such as "shifts.required" are flat names with a dot in them, directly under "settings", and
// not paths into nested objects.
Json withSettings(const Json &settings) { return {{"version", "v1"}, {"settings", settings}}; }

// An open drawer with just the fields set here. The gate tests put it into the current shift
// directly, so it never passes through the store or the service.
LocalShift someDrawer() {
    LocalShift shift;
    shift.clientUuid = QStringLiteral("6f1c2d3e-0000-4000-8000-000000000001");
    shift.branchId = 3;
    shift.terminalId = 7;
    shift.status = QStringLiteral("open");
    return shift;
}
} // namespace

class TestSellingGate : public QObject {
    Q_OBJECT
private slots:
    void cashMovementSettingsReadOnlyBooleans_data() {
        QTest::addColumn<std::optional<Json>>("bundle");
        QTest::addColumn<bool>("opensDrawer");
        QTest::addColumn<bool>("printsSlip");
        QTest::addColumn<bool>("linesOnDeclaration");
        // With nothing to read, the defaults are true, false, true. The rows up to "keys absent"
        // expect the same whether the bundle, the settings object or the keys are missing.
        QTest::newRow("no bundle") << std::optional<Json>() << true << false << true;
        QTest::newRow("no settings") << std::optional<Json>(Json{{"version", "v1"}}) << true << false << true;
        QTest::newRow("settings not an object")
            << std::optional<Json>(Json{{"settings", Json::array({1, 2})}}) << true << false << true;
        QTest::newRow("keys absent") << std::optional(withSettings(Json::object())) << true << false << true;
        // Each value is the opposite of its default, so a key that was ignored would show up.
        QTest::newRow("all three turned round")
            << std::optional(withSettings({{"shifts.cash_movement_opens_drawer", false},
                                           {"shifts.cash_movement_prints_slip", true},
                                           {"shifts.cash_movement_lines_on_declaration", false}}))
            << false << true << false;
        // The texts also spell the opposite of each default, so converting them to booleans would
        // change the result and fail the row.
        QTest::newRow("texts keep the defaults")
            << std::optional(withSettings({{"shifts.cash_movement_opens_drawer", "false"},
                                           {"shifts.cash_movement_prints_slip", "true"},
                                           {"shifts.cash_movement_lines_on_declaration", "false"}}))
            << true << false << true;
        // 1 and 0 are set against defaults of false and true, so treating numbers as booleans
        // would be noticed here.
        QTest::newRow("null and numbers keep the defaults")
            << std::optional(withSettings({{"shifts.cash_movement_opens_drawer", nullptr},
                                           {"shifts.cash_movement_prints_slip", 1},
                                           {"shifts.cash_movement_lines_on_declaration", 0}}))
            << true << false << true;
    }
    void cashMovementSettingsReadOnlyBooleans() {
        QFETCH(std::optional<Json>, bundle);
        QFETCH(bool, opensDrawer);
        QFETCH(bool, printsSlip);
        QFETCH(bool, linesOnDeclaration);
        const auto held = bundleOf(bundle);
        const CashMovementSettings settings = CashMovementSettings::of(pointerTo(held));
        QCOMPARE(settings.opensDrawer, opensDrawer);
        QCOMPARE(settings.printsSlip, printsSlip);
        QCOMPARE(settings.linesOnDeclaration, linesOnDeclaration);
    }

    void drawersRequiredUnlessFalse_data() {
        QTest::addColumn<std::optional<Json>>("bundle");
        QTest::addColumn<bool>("required");
        // A missing bundle, settings object or key means no drawer is required. The rule that
        // anything but false counts applies only once the key is present, which is why "key
        // absent" expects false and "null" expects true.
        QTest::newRow("no bundle") << std::optional<Json>() << false;
        QTest::newRow("no settings") << std::optional<Json>(Json{{"version", "v1"}}) << false;
        // The settings are themselves a text that equals the key's name, which must not be taken
        // for an object holding that key.
        QTest::newRow("settings a text")
            << std::optional<Json>(Json{{"settings", "shifts.required"}}) << false;
        QTest::newRow("key absent") << std::optional(withSettings({{"shifts.other", true}})) << false;
        QTest::newRow("true") << std::optional(withSettings({{"shifts.required", true}})) << true;
        QTest::newRow("false") << std::optional(withSettings({{"shifts.required", false}})) << false;
        QTest::newRow("null") << std::optional(withSettings({{"shifts.required", nullptr}})) << true;
        // Only the boolean false switches the requirement off. The text "false" and the number 0
        // leave it on.
        QTest::newRow("text false") << std::optional(withSettings({{"shifts.required", "false"}})) << true;
        QTest::newRow("zero") << std::optional(withSettings({{"shifts.required", 0}})) << true;
    }
    void drawersRequiredUnlessFalse() {
        QFETCH(std::optional<Json>, bundle);
        QFETCH(bool, required);
        const auto held = bundleOf(bundle);
        QCOMPARE(shiftsRequiredBy(pointerTo(held)), required);
    }

    void settingsFollowEveryNewBundle() {
        ShiftTill till;
        till.serveSettings(Json{{"shifts.required", false}, {"shifts.cash_movement_prints_slip", true}});
        // Kept as references to the registry's own objects, so each later value() shows the
        // current state and the spies have something to listen to.
        auto &required = till.registry->read(shiftsRequiredProvider);
        auto &cash = till.registry->read(cashMovementSettingsProvider);
        // Nothing loaded yet: the defaults.
        QCOMPARE(required.value(), false);
        QCOMPARE(cash.value(), CashMovementSettings{});
        // Created after the first read, so the counts start from the defaults and take in only
        // what the two loads change.
        QSignalSpy requiredChanged(&required, &DerivedValueBase::changed);
        QSignalSpy cashChanged(&cash, &DerivedValueBase::changed);

        // The served false equals the default, so the requirement announces nothing, while the
        // slip setting goes from false to true and counts once.
        till.loadBundle();
        QCOMPARE(required.value(), false);
        QCOMPARE(cash.value().printsSlip, true);
        QCOMPARE(requiredChanged.count(), 0);
        QCOMPARE(cashChanged.count(), 1);

        // The null makes a drawer required. The slip setting is no longer among the settings, so
        // it falls back to its default instead of keeping the earlier true, which brings the cash
        // count to 2.
        till.serveSettings(Json{{"shifts.required", nullptr}});
        till.loadBundle(true);
        QCOMPARE(required.value(), true);
        QCOMPARE(cash.value(), CashMovementSettings{});
        QCOMPARE(requiredChanged.count(), 1);
        QCOMPARE(cashChanged.count(), 2);
    }

    // Until the service's bundle has loaded, the bundle kept for the terminal's branch speaks for
    // the shop; the service's wins as soon as it is there.
    void keptBundleSpeaksUntilTheBundleLoads() {
        ShiftTill till;
        // Kept for branch 3 and requiring a drawer, the opposite of the default, so a true further
        // down can only come from this bundle.
        awaitTask(till.store().saveBundle(3, withSettings({{"shifts.required", true}})));
        // The request never gets an answer, so the bundle stays in loading and the kept one has to
        // stand in for it.
        till.service.on("GET", QStringLiteral("pos/offline-bundle")).hang();
        auto &required = till.registry->read(shiftsRequiredProvider);
        KeptBundle &kept = till.registry->read(keptBundleProvider);
        awaitTask(kept.load());
        QCOMPARE(till.registry->read(bundleProvider).status(), LoadStatus::loading);
        QVERIFY(kept.value() && kept.value()->fromCache);
        QCOMPARE(required.value(), true);
        // The kept bundle reaches the gate as well: the till is paired, a drawer is required and
        // there is none.
        QCOMPARE(till.registry->read(canSellProvider).value(), false);

        // Replaces the hanging answer with one that contradicts the kept bundle, so the false
        // below shows which of the two wins.
        till.serveSettings(Json{{"shifts.required", false}});
        till.loadBundle(true);
        QCOMPARE(required.value(), false);

        // Another branch, with nothing kept for it.
        till.service.on("GET", QStringLiteral("pos/offline-bundle")).hang();
        // A copy, so changing the branch leaves the shared pairing data as it was for other tests.
        Json elsewhere = ShiftTill::pairedTill;
        elsewhere["branch_id"] = 5;
        till.pair(elsewhere);
        // Loaded again after the new pairing. The bundle kept for branch 3 must not remain as the
        // value for branch 5.
        awaitTask(kept.load());
        QVERIFY(!kept.value());
    }

    void gateHoldsBackOnlyAPairedTillWithoutARequiredDrawer_data() {
        QTest::addColumn<bool>("paired");
        QTest::addColumn<std::optional<Json>>("settings");
        QTest::addColumn<bool>("withDrawer");
        QTest::addColumn<bool>("canSell");
        // Shared by the first three rows, which differ only in pairing and drawer. Of the five
        // rows only "paired, required, no drawer" is held back, so changing any one of those three
        // conditions opens the gate.
        const std::optional<Json> required = Json{{"shifts.required", true}};
        QTest::newRow("not paired, required, no drawer") << false << required << false << true;
        QTest::newRow("paired, required, no drawer") << true << required << false << false;
        QTest::newRow("paired, required, a drawer") << true << required << true << true;
        QTest::newRow("paired, not required")
            << true << std::optional<Json>(Json{{"shifts.required", false}}) << false << true;
        // No settings at all reads as not required, so a paired till without a drawer may sell.
        QTest::newRow("paired, no settings in the bundle") << true << std::optional<Json>() << false << true;
    }
    void gateHoldsBackOnlyAPairedTillWithoutARequiredDrawer() {
        QFETCH(bool, paired);
        QFETCH(std::optional<Json>, settings);
        QFETCH(bool, withDrawer);
        QFETCH(bool, canSell);
        ShiftTill till(paired);
        till.serveSettings(settings);
        till.loadBundle();
        // Set directly on the current shift, after the bundle has loaded, so the gate is read with
        // both inputs in place.
        if (withDrawer) till.registry->read(currentShiftProvider).replace(someDrawer());
        QCOMPARE(till.registry->read(canSellProvider).value(), canSell);
    }

    void gateFollowsTheDrawerTheSettingAndTheTerminal() {
        ShiftTill till;
        till.serveSettings(Json{{"shifts.required", true}});
        till.loadBundle();
        // Read once the bundle is loaded, so the spy starts from a gate that is already closed and
        // does not count the way there.
        auto &gate = till.registry->read(canSellProvider);
        CurrentShift &current = till.registry->read(currentShiftProvider);
        QSignalSpy changed(&gate, &DerivedValueBase::changed);
        QCOMPARE(gate.value(), false);

        current.replace(someDrawer());
        QCOMPARE(gate.value(), true);
        // Taking the drawer away closes the gate again, with no new bundle needed.
        current.replace(std::nullopt);
        QCOMPARE(gate.value(), false);

        // The drawer is still missing here, so the gate opens through the setting alone, and the
        // next load closes it the same way.
        till.serveSettings(Json{{"shifts.required", false}});
        till.loadBundle(true);
        QCOMPARE(gate.value(), true);

        till.serveSettings(Json{{"shifts.required", true}});
        till.loadBundle(true);
        QCOMPARE(gate.value(), false);
        // Unpaired, the gate lets the till through again.
        till.pair(std::nullopt);
        QCOMPARE(gate.value(), true);
        // One signal for each flip: drawer in, drawer out, not required, required again, unpaired.
        // A higher count would mean the gate announced a value it did not keep or had not changed.
        QCOMPARE(changed.count(), 5);
    }
};

QTEST_MAIN(TestSellingGate)
#include "tst_selling_gate.moc"
