// The discount sheet over a till on the fake service: the company cap, the manager PIN where the
// shop's approval settings and the cashier's role ask for it (and the percent it is asked for),
// write-offs, what it shows on reopening, and approvals that cover only what they approved.
// Screenshots of a fresh sheet, one with the current discount and a written-off bill.

#include "domain/cart_controller.h"
#include "features/auth/discount_approval.h"
#include "features/auth/session.h"
#include "features/cart/discount_sheet_controller.h"
#include "pos/scan_menu.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QFloat16> // Json as a test-data type makes QMetaType look at its comparisons with qfloat16
#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
// The page is only a background: the sheet is opened over its root item by openDiscountSheet().
constexpr auto sheetPage = R"(
import QtQuick
import Tavrilo
Rectangle { color: TavriloTheme.tokens.background }
)";

// A till whose cart holds ten waters (1,000), signed in as `role`, with the sheet's page shown.
struct SheetTill : scan_menu::Till {
    QmlHarness h;
    // Counts the approval requests the fake service has answered, so a test can tell that a
    // manager was asked once, or not at all.
    int approvals = 0;

    // Tall enough for the whole sheet, so every control can be clicked without scrolling.
    SheetTill(const Json &settings, const QString &role) : scan_menu::Till(settings), h(QSize(1280, 1000)) {
        // The session is in place before a test opens the sheet, because the role decides whether
        // a PIN is asked.
        Session session;
        session.userName = u"Cara"_s;
        session.role = role;
        registry->set(sessionProvider, std::optional(session));
        // Whatever PIN arrives is answered with the token "ap-1". The tests therefore cover when
        // approval is asked and what is kept of it, not whether a PIN is right.
        service.on("POST", "approvals").handle([this](const ReceivedRequest &) {
            ++approvals;
            return FakeReply::json(200, {{"data", {{"token", "ap-1"}, {"approver", {{"name", "Mo"}}}}}});
        });
        // Ten waters at 100 make the bill 1,000, so an amount of 105 is a share of 10.5%.
        cartController().add(product(2), product(2)->variants.front(), {.quantity = 10});
        if (!h.loadSource(sheetPage)) qFatal("the page did not load");
        // The window has to be active for its fields to take focus and for typed keys to reach
        // them.
        h.view().requestActivate();
    }

    CartController &cartController() { return registry->read(cartProvider); }
    const Cart &cart() { return cartController().cart(); }
    // Opens the sheet and returns a watch that is done once the sheet has closed. It comes back
    // only when the sheet can be clicked: first its controller must exist, then its lowest control
    // must lie inside the window. Either wait running out ends the whole run through qFatal.
    TaskWatch<> open() {
        TaskWatch<> watch(openDiscountSheet(h.root()));
        if (!QTest::qWaitFor([this] { return sheetController() != nullptr; }, patient(5'000)))
            qFatal("no sheet");
        // The sheet's layout settles on the next polish; until then its buttons are not where they show.
        const auto settled = [this] {
            // Which control is lowest depends on the cart: a written-off bill has only its strip,
            // any other ends with the write-off button. Waiting for the wrong one would run out
            // the time.
            QQuickItem *last = h.findVisible(sheetController()->writtenOff() ? u"discount-written-off"_s
                                                                             : u"discount-write-off"_s);
            return last && last->mapToScene(QPointF(0, last->height())).y() <= h.view().height();
        };
        if (!QTest::qWaitFor(settled, patient(5'000))) qFatal("the sheet did not settle");
        return watch;
    }
    // Searched from the window's content item and not from the page, as the popup is not a child
    // of the page. Gives null once the sheet is gone, which applying() waits for.
    QObject *sheet() { return h.view().contentItem()->findChild<QObject *>(u"discount-sheet"_s); }
    // Null while there is no sheet, so open() can poll it. The controller is read from the popup,
    // so tests should use it only while the sheet is open.
    DiscountSheetController *sheetController() {
        QObject *popup = sheet();
        return popup ? popup->property("controller").value<DiscountSheetController *>() : nullptr;
    }
    bool pinAsked() { return h.findVisible(u"manager-pin-field"_s) != nullptr; }
    // The keys go to the window and land in whatever has focus. That serves the PIN prompt and, in
    // aFreshSheet(), the value field.
    void typePin(const QString &pin) {
        for (const QChar key : pin)
            QTest::keyClick(&h.view(), key.toLatin1());
    }
    // A missing or hidden item gives "<hidden>", so an expected empty string proves that the field
    // is visible and empty.
    QString shown(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : u"<hidden>"_s;
    }
};
} // namespace

// Each test builds its own SheetTill, so carts, sessions and approval counts do not leak from one
// row to the next.
class TestDiscountSheet : public QObject {
    Q_OBJECT
private slots:
    // A row ends in one of three ways: with an error the sheet stays open, with a pinPercent above
    // 0 a manager is asked for that share, and otherwise the discount applies directly. The bill
    // is 1,000 in every row.
    void applying_data() {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("pinPercent"); // 0: no PIN asked
        const Json none = Json::object();
        const Json limit10 = {{"approvals.cashier_max_discount_percent", 10}};
        // With no settings at all a cashier has no free allowance: even 5% asks for a PIN, while
        // the same 5% from a branch manager does not.
        QTest::newRow("no settings: a cashier's 5% needs a manager")
            << none << u"cashier"_s << u"percent"_s << u"5"_s << QString() << 5.0;
        QTest::newRow("no settings: a branch manager's 5% applies")
            << none << u"branch_manager"_s << u"percent"_s << u"5"_s << QString() << 0.0;
        // The limit itself is still allowed: 10 passes under a limit of 10, and 10.5 in the next
        // row does not.
        QTest::newRow("10% within the cashier's limit")
            << limit10 << u"cashier"_s << u"percent"_s << u"10"_s << QString() << 0.0;
        QTest::newRow("10.5% above it")
            << limit10 << u"cashier"_s << u"percent"_s << u"10.5"_s << QString() << 10.5;
        // 105 of 1,000 is 10.5%, above the limit of 10. That share is what the manager is asked
        // for, not the 105.
        QTest::newRow("an amount judged as its share")
            << limit10 << u"cashier"_s << u"flat"_s << u"105"_s << QString() << 10.5;
        // Settings may hold numbers as text. "15" has to be read as 15, or the cashier's 15% would
        // ask for a PIN.
        QTest::newRow("a limit given as text") << Json{{"approvals.cashier_max_discount_percent", "15"}}
                                               << u"cashier"_s << u"percent"_s << u"15"_s << QString() << 0.0;
        // 1,000 off 1,000 is 100%, which passes because no lower cap is set.
        QTest::newRow("PINs switched off, up to the cap")
            << Json{{"approvals.discount_requires_pin", false}} << u"cashier"_s << u"flat"_s << u"1000"_s
            << QString() << 0.0;
        // The cap binds managers as well, and amounts are held against it by their share: 1,000 of
        // 1,000 is 100%, above 20.
        QTest::newRow("the whole bill under a cap of 20")
            << Json{{"discounts.max_discount_percent", 20}} << u"branch_manager"_s << u"flat"_s << u"1000"_s
            << u"This company caps discounts at 20%."_s << 0.0;
        // Not even an owner gets past the cap, and the message keeps its decimal.
        QTest::newRow("a cap of 12.5 in its words")
            << Json{{"discounts.max_discount_percent", "12.5"}} << u"company_owner"_s << u"percent"_s
            << u"13"_s << u"This company caps discounts at 12.5%."_s << 0.0;
        QTest::newRow("nothing typed") << none << u"branch_manager"_s << u"percent"_s << QString()
                                       << u"Type how much to take off."_s << 0.0;
        QTest::newRow("zero") << none << u"branch_manager"_s << u"flat"_s << u"0"_s
                              << u"Type how much to take off."_s << 0.0;
        // Figures and points can be typed in any order, so a text that is no number can reach the
        // sheet. It is treated like an empty field.
        QTest::newRow("no number") << none << u"branch_manager"_s << u"percent"_s << u"1.2.3"_s
                                   << u"Type how much to take off."_s << 0.0;
    }
    void applying() {
        QFETCH(Json, settings);
        QFETCH(QString, role);
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(double, pinPercent);
        SheetTill till(settings, role);
        // An approval of an earlier discount must not stay behind for this one.
        till.cartController().setDiscount({.type = u"percent"_s, .value = 1, .reason = std::nullopt},
                                          u"old"_s);
        // The sheet is still open here, so closed is not done; it turns done when the discount is
        // applied.
        auto closed = till.open();
        DiscountSheetController &sheet = *till.sheetController();
        sheet.setMode(mode);
        sheet.editValue(typed);
        // The spaces are there on purpose: the cart must receive the reason without them.
        sheet.editReason(u"  Regular customer "_s);
        QVERIFY(till.h.click(u"discount-apply"_s));

        if (!error.isEmpty()) {
            QCOMPARE(sheet.error(), error);
            QCOMPARE(till.h.findVisible(u"discount-error"_s)->property("message").toString(), error);
            // The earlier 1% is still on the cart: a refused discount changes nothing.
            QCOMPARE(till.cart().discount->value, 1.0);
            QVERIFY(!closed.isDone());
            // Typing clears the message; the reason field does not.
            sheet.editReason(u"x"_s);
            QCOMPARE(sheet.error(), error);
            // The new figure is not judged while typing: "13" becomes "139", still above the cap
            // of 12.5, and yet the message goes until the next apply.
            sheet.editValue(typed + u"9"_s);
            QCOMPARE(sheet.error(), QString());
            return;
        }
        if (pinPercent > 0) {
            // While the PIN is open the sheet stays busy and its button says so. No button is
            // pressed after the fourth digit; the typing alone has to carry the approval through.
            QTRY_VERIFY(till.pinAsked());
            QVERIFY(sheet.busy());
            QCOMPARE(till.shown(u"setup-submit-label"_s), u"Working…"_s);
            till.typePin(u"2468"_s);
        }
        QTRY_VERIFY(closed.isDone());
        const Cart &cart = till.cart();
        // The cart keeps what was typed, in its own mode: 105 stays a flat 105 although it was
        // approved as 10.5%.
        QCOMPARE(cart.discount->type, mode);
        QCOMPARE(cart.discount->value, typed.toDouble());
        QCOMPARE(cart.discount->reason, std::optional(u"Regular customer"_s));
        QCOMPARE(till.approvals, pinPercent > 0 ? 1 : 0);
        if (pinPercent > 0) {
            // The service is told the share of the bill. For the flat 105 the body says 10.5, the
            // same as for a typed 10.5 percent.
            const auto requests = till.service.requestsTo("POST", u"approvals"_s);
            COMPARE_JSON(requests.front().json, (Json{{"action", "discount"},
                                                      {"pin", "2468"},
                                                      {"branch_id", 3},
                                                      {"discount_percent", pinPercent}}));
            QCOMPARE(cart.approvalToken, std::optional(u"ap-1"_s));
            QCOMPARE(cart.approvedDiscountPercent, std::optional(pinPercent));
        } else {
            // The "old" token set at the start must be gone, not just left unused, or it would
            // pass for an approval of the new discount.
            QCOMPARE(cart.approvalToken, std::nullopt);
            QCOMPARE(cart.approvedDiscountPercent, std::nullopt);
        }
        QVERIFY(!cart.offlineApproval);
        // The watch may be done before the popup has been taken down, so its removal is waited for
        // separately.
        QTRY_VERIFY(!till.sheet());
        QML_VERIFY_CLEAN(till.h);
    }

    // A cancelled PIN leaves the cart as it was and the sheet open and usable.
    void cancelledPinKeepsTheSheet() {
        // Without settings a cashier's 5% needs a PIN, so there is a prompt to cancel.
        SheetTill till(Json::object(), u"cashier"_s);
        auto closed = till.open();
        DiscountSheetController &sheet = *till.sheetController();
        sheet.editValue(u"5"_s);
        sheet.apply();
        QTRY_VERIFY(till.pinAsked());
        QVERIFY(till.h.click(u"manager-pin-cancel"_s));
        // Waiting for busy to end comes first, as the sheet handles the cancelled prompt only
        // after the click.
        QTRY_VERIFY(!sheet.busy());
        QVERIFY(!till.cart().discount);
        QVERIFY(!closed.isDone());
        QVERIFY(till.h.findVisible(u"discount-apply"_s)->isEnabled());
    }

    void writingOff_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("pin");
        QTest::newRow("a cashier needs a manager") << u"cashier"_s << true;
        QTest::newRow("an owner writes off alone") << u"company_owner"_s << false;
    }
    void writingOff() {
        QFETCH(QString, role);
        QFETCH(bool, pin);
        SheetTill till(Json::object(), role);
        // This discount is here to be replaced: the write-off has to take it off the cart.
        till.cartController().setDiscount({.type = u"percent"_s, .value = 5, .reason = std::nullopt});
        auto closed = till.open();
        DiscountSheetController &sheet = *till.sheetController();
        // Without a reason the write-off stops at the message, before any PIN is asked. The second
        // click, with a reason, goes through.
        QVERIFY(till.h.click(u"discount-write-off"_s));
        QCOMPARE(sheet.error(), u"Say why the bill is being written off."_s);
        sheet.editReason(u" Spilt soup "_s);
        QVERIFY(till.h.click(u"discount-write-off"_s));
        if (pin) {
            QTRY_VERIFY(till.pinAsked());
            QCOMPARE(till.shown(u"manager-pin-reason"_s), u"Writing the whole bill off — Spilt soup."_s);
            till.typePin(u"2468"_s);
        }
        QTRY_VERIFY(closed.isDone());
        const Cart &cart = till.cart();
        QVERIFY(cart.isFoc);
        QVERIFY(!cart.discount);
        QCOMPARE(cart.focReason, std::optional(u"Spilt soup"_s));
        QCOMPARE(cart.focApprovalToken, pin ? std::optional(u"ap-1"_s) : std::nullopt);
        // The approval is kept with the full 1,000 of the goods, not the 950 left after the 5%. A
        // bill that grows later is compared with this figure.
        QCOMPARE(cart.approvedFocTotal, pin ? std::optional(1000.0) : std::nullopt);
        // A write-off asks for its own action, "foc", so its request differs from that of a
        // discount.
        if (pin)
            QCOMPARE(till.service.requestsTo("POST", u"approvals"_s).front().json.at("action"), Json("foc"));
    }

    void reopening_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("strip");
        QTest::newRow("12.5%") << u"percent"_s << 12.5 << u"percent"_s << u"12.5"_s
                               << u"12.5% off — Regular"_s;
        // More than the bill is described as the bill, in the money format's own symbol.
        QTest::newRow("an amount above the bill")
            << u"flat"_s << 1500.0 << u"flat"_s << u"1500"_s << u"Rs 1,000.00 off — Regular"_s;
    }
    void reopening() {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, mode);
        QFETCH(QString, field);
        QFETCH(QString, strip);
        // A symbol other than Rs is set so that the two sources can be told apart: the value field
        // shows the setting's "$", the strip keeps "Rs".
        SheetTill till(Json{{"business.currency_symbol", "$"}}, u"branch_manager"_s);
        till.cartController().setDiscount({.type = type, .value = value, .reason = u"Regular"_s});
        auto closed = till.open();
        DiscountSheetController &sheet = *till.sheetController();
        QCOMPARE(sheet.mode(), mode);
        // The field brings back the figure as it was entered, so 1500 stays 1500 here even though
        // the strip names only 1,000.00.
        QCOMPARE(till.shown(u"discount-value"_s), field);
        QCOMPARE(till.shown(u"discount-reason"_s), u"Regular"_s);
        QCOMPARE(till.shown(u"discount-current-text"_s), strip);
        QCOMPARE(till.shown(u"discount-cap"_s), u"This company caps discounts at 100%."_s);
        QCOMPARE(till.h.findVisible(u"discount-value-symbol"_s) != nullptr, mode == u"flat");
        if (mode == u"flat") QCOMPARE(till.shown(u"discount-value-symbol"_s), u"$"_s);
        QVERIFY(!till.h.screenshot(u"discount-sheet-current-"_s + mode).isEmpty());

        // Switching the mode keeps the figures and clears an error.
        sheet.setMode(u"percent"_s);
        sheet.editValue(u"1.2.3"_s);
        sheet.apply();
        QCOMPARE(sheet.error(), u"Type how much to take off."_s);
        sheet.setMode(u"flat"_s);
        QCOMPARE(sheet.value(), u"1.2.3"_s);
        QCOMPARE(sheet.error(), QString());
        QCOMPARE(till.shown(u"setup-field-label"_s), u"AMOUNT OFF"_s);

        // Removing the current discount also closes the sheet, with no need to apply.
        QVERIFY(till.h.click(u"discount-current-remove"_s));
        QTRY_VERIFY(closed.isDone());
        QVERIFY(!till.cart().discount);
        QML_VERIFY_CLEAN(till.h);
    }

    // A written-off bill shows only its strip; "Remove" takes the write-off off and closes.
    void aWrittenOffBill() {
        SheetTill till(Json::object(), u"branch_manager"_s);
        till.cartController().setFoc(u"Spilt soup"_s);
        auto closed = till.open();
        QCOMPARE(till.shown(u"discount-written-off-text"_s), u"Written off — Spilt soup"_s);
        // QVERIFY2 prints the name, so a failure says which of the four controls was still
        // visible.
        for (const char *gone : {"discount-value", "discount-apply", "discount-write-off", "discount-mode"})
            QVERIFY2(!till.h.findVisible(QString::fromLatin1(gone)), gone);
        QVERIFY(!till.h.screenshot(u"discount-sheet-written-off"_s).isEmpty());
        // The PIN count is not involved here: a branch manager takes the write-off back with one
        // click.
        QVERIFY(till.h.click(u"discount-written-off-remove"_s));
        QTRY_VERIFY(closed.isDone());
        QVERIFY(!till.cart().isFoc);
        QML_VERIFY_CLEAN(till.h);
    }

    void aFreshSheet() {
        SheetTill till(Json{{"discounts.max_discount_percent", 30}}, u"cashier"_s);
        auto closed = till.open();
        QCOMPARE(till.sheetController()->mode(), u"percent"_s);
        QCOMPARE(till.shown(u"discount-value"_s), QString());
        // The value field has focus from the start, which the typing below relies on: it clicks
        // nothing first.
        QVERIFY(till.h.findVisible(u"discount-value"_s)->hasActiveFocus());
        QCOMPARE(till.shown(u"discount-cap"_s), u"This company caps discounts at 30%."_s);
        QVERIFY(!till.h.findVisible(u"discount-current"_s));
        // Only figures and a point can be typed.
        till.typePin(u"1a2.5%"_s);
        // "1a2.5%" loses the letter and the percent sign and leaves "12.5".
        QCOMPARE(till.shown(u"discount-value"_s), u"12.5"_s);
        QVERIFY(!till.h.screenshot(u"discount-sheet"_s).isEmpty());
        QML_VERIFY_CLEAN(till.h);
    }

    // What an approval covered, judged again on the cart as it is now.
    void approvalsCoverWhatTheyApproved_data() {
        QTest::addColumn<QString>("kind"); // "percent", "flat" or "foc"
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("watersNow"); // ten were approved
        QTest::addColumn<bool>("withApproval");
        QTest::addColumn<int>("renew"); // -1 nothing, else the action
        // 15% of 500 is still 15%, so the approval for 15 covers it.
        QTest::newRow("a percent stays covered on a smaller bill") << u"percent"_s << 15.0 << 5 << true << -1;
        // 150 was 15% of 1,000 but is 30% of 500, more than the 15 approved.
        QTest::newRow("an amount on a smaller bill is a larger share")
            << u"flat"_s << 150.0 << 5 << true << int(ApprovalAction::discount);
        // 150 of 1,200 is 12.5%: above the cashier's own 10, but within the approved 15.
        QTest::newRow("an amount on a larger bill is a smaller share")
            << u"flat"_s << 150.0 << 12 << true << -1;
        // The approval covers 1,000 and eleven waters come to 1,100. At nine, in the next row, 900
        // is within it.
        QTest::newRow("a write-off of a bill that grew")
            << u"foc"_s << 0.0 << 11 << true << int(ApprovalAction::foc);
        QTest::newRow("a write-off of a bill that shrank") << u"foc"_s << 0.0 << 9 << true << -1;
        // 15% is above the cashier's 10 and nothing was approved, so a manager is needed even
        // though the bill has not changed.
        QTest::newRow("a discount that needs one and has none")
            << u"percent"_s << 15.0 << 10 << false << int(ApprovalAction::discount);
        QTest::newRow("within the cashier's limit none is needed")
            << u"percent"_s << 5.0 << 10 << false << -1;
    }
    void approvalsCoverWhatTheyApproved() {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(int, watersNow);
        QFETCH(bool, withApproval);
        QFETCH(int, renew);
        // The rules are handed straight to approvalToRenew(), so the empty settings of the till
        // play no part in the answer.
        const DiscountRules rules{.maxDiscountPercent = 100, .cashierMaxDiscountPercent = 10};
        SheetTill till(Json::object(), u"cashier"_s);
        CartController &cart = till.cartController();
        // Taken while the cart still holds ten waters. Read after setQuantity(), it would describe
        // the new bill and the approval would appear to cover it.
        const double total = till.cart().itemsTotal();
        const ManualDiscount discount{.type = kind, .value = value, .reason = std::nullopt};
        std::optional<CartApproval> approval;
        // What covers means depends on the kind: for a write-off it is the total of the bill, for
        // a discount the percent it makes of that total.
        if (withApproval)
            approval = CartApproval{.token = u"ap"_s,
                                    .offline = std::nullopt,
                                    .covers = kind == u"foc" ? total : discount.judgedPercentOn(total)};
        if (kind == u"foc")
            cart.applyFoc(u"Spilt"_s, approval);
        else
            cart.applyDiscount(discount, approval);
        // Changing the quantity leaves the discount and its approval in place, which is what makes
        // a second judgement necessary.
        cart.setQuantity(till.cart().lines.front().key(), watersNow);
        const std::optional<ApprovalAction> needed = approvalToRenew(till.cart(), rules, u"cashier"_s);
        QCOMPARE(needed ? int(*needed) : -1, renew);
        // An owner needs no approval in any of the rows, whatever the cart holds.
        QVERIFY(!approvalToRenew(till.cart(), rules, u"company_owner"_s));
    }

    // Before paying, a discount whose approval no longer covers the cart asks the PIN again with
    // its new share, and keeps the new approval's figure.
    void renewingAnApproval() {
        SheetTill till(Json::object(), u"cashier"_s);
        CartController &cart = till.cartController();
        // 100 of 1,000 is the approved 10%. With eight waters the bill is 800 and the same 100 is
        // 12.5%, no longer covered.
        cart.applyDiscount({.type = u"flat"_s, .value = 100, .reason = std::nullopt},
                           CartApproval{.token = u"old"_s, .offline = std::nullopt, .covers = 10});
        cart.setQuantity(till.cart().lines.front().key(), 8);
        // renewApproval() waits for the manager, so it is watched while the test types the PIN. It
        // gives true once the cart is covered.
        TaskWatch<bool> renewing(renewApproval(till.h.root(), till.registry.registry()));
        QTRY_VERIFY(till.pinAsked());
        QCOMPARE(till.shown(u"manager-pin-reason"_s), u"Taking Rs 100.00 off this bill."_s);
        till.typePin(u"2468"_s);
        QTRY_VERIFY(renewing.isDone());
        QVERIFY(renewing.value());
        // The new share is sent, and the cart then keeps 12.5 with the new token in place of the
        // old 10.
        QCOMPARE(till.service.requestsTo("POST", u"approvals"_s).front().json.at("discount_percent"),
                 Json(12.5));
        QCOMPARE(till.cart().approvalToken, std::optional(u"ap-1"_s));
        QCOMPARE(till.cart().approvedDiscountPercent, std::optional(12.5));
        // Covered now: nothing more is asked.
        TaskWatch<bool> again(renewApproval(till.h.root(), till.registry.registry()));
        QTRY_VERIFY(again.isDone());
        QVERIFY(again.value());
        QCOMPARE(till.approvals, 1);
    }
};

QTEST_MAIN(TestDiscountSheet)
#include "tst_discount_sheet.moc"
