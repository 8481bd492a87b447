/*
 * Holds the typed mode, figure and reason in one state struct, checks them against the discount
 * rules and writes the result to the registry's cart. An edit copies the state, changes the copy
 * and hands it to publish(), which stores it and tells the view. apply() and writeOff() either
 * change the cart at once or go through withApproval(), which marks the sheet busy, waits for the
 * manager PIN and runs the stored change once approval arrives. The registry and cart are looked
 * up afresh at each use, because the registry can be torn down while the sheet is open.
 */
#include "features/cart/discount_sheet_controller.h"

#include "core/failure_sentence.h"
#include "core/money.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/discount_approval.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/auth/session.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

namespace {
Q_LOGGING_CATEGORY(lcDiscountSheet, "tavrilo.discountsheet")

double typedFigure(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}
} // namespace

DiscountSheetController::DiscountSheetController(Registry &registry, QQuickItem *context, QObject *parent)
    : QObject(parent), m_registry(&registry), m_context(context) {
    const Cart &current = registry.read(cartProvider).cart();
    // An existing discount fills the fields, so opening the sheet again edits it instead of
    // starting from nothing.
    if (current.discount) {
        m_state.mode = current.discount->isPercent() ? QStringLiteral("percent") : QStringLiteral("flat");
        m_state.value = Money::trim(current.discount->value);
        m_state.reason = current.discount->reason.value_or(QString());
    }
    // writtenOff, currentText and hasLines read the cart on demand, so a cart change has to be
    // passed on as this object's own signal or the view would keep old values.
    connect(&registry.read(cartProvider), &CartController::stateChanged, this,
            &DiscountSheetController::stateChanged);
}

// Null both after the registry is destroyed and once it is torn down, so callers need a single
// check.
Registry *DiscountSheetController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

// Use the pointer at once and do not keep it across a wait; the approval callbacks call this again
// for that reason.
CartController *DiscountSheetController::cart() const {
    Registry *r = registry();
    return r ? &r->read(cartProvider) : nullptr;
}

QString DiscountSheetController::role() const {
    Registry *r = registry();
    // With no registry or no session the role is empty, and the discount rules are asked with that
    // empty role.
    if (!r) return {};
    const std::optional<Session> &session = r->read(sessionProvider);
    return session ? session->role : QString();
}

QString DiscountSheetController::valueLabel() const {
    return m_state.mode == u"flat" ? QStringLiteral("Amount off") : QStringLiteral("Percent off");
}

QString DiscountSheetController::symbol() const {
    Registry *r = registry();
    const std::shared_ptr<const Menu> menu = r ? r->read(menuProvider).value() : nullptr;
    return menu ? menu->currencySymbol : QStringLiteral("Rs");
}

QString DiscountSheetController::capText() const {
    Registry *r = registry();
    // Without a registry the text falls back to a cap of 100 percent.
    const double cap = r ? r->read(discountRulesProvider).value().maxDiscountPercent : 100;
    return QStringLiteral("This company caps discounts at ") + Money::trim(cap) + QStringLiteral("%.");
}

bool DiscountSheetController::writtenOff() const {
    const CartController *c = cart();
    return c && c->cart().isFoc;
}

QString DiscountSheetController::writtenOffText() const {
    const CartController *c = cart();
    if (!c || !c->cart().isFoc) return {};
    return QStringLiteral("Written off — ") + c->cart().focReason.value_or(QString());
}

// Describes the discount already in the cart, not the figures being typed, which stay in m_state
// until apply().
QString DiscountSheetController::currentText() const {
    const CartController *c = cart();
    if (!c || !c->cart().discount) return {};
    const ManualDiscount &discount = *c->cart().discount;
    QString text = describeDiscount(discount, c->cart().itemsTotal()) + QStringLiteral(" off");
    if (discount.reason) text += QStringLiteral(" — ") + *discount.reason;
    return text;
}

bool DiscountSheetController::hasLines() const {
    const CartController *c = cart();
    return c && !c->cart().isEmpty();
}

QString DiscountSheetController::keptFigures(const QString &typed) {
    QString kept;
    for (const QChar c : typed)
        if ((c >= u'0' && c <= u'9') || c == u'.') kept += c;
    return kept;
}

void DiscountSheetController::publish(DiscountSheetState next) {
    m_state = std::move(next);
    emit stateChanged();
}

void DiscountSheetController::fail(const QString &message) {
    // What was typed stays in place, so the cashier can correct it and try again.
    DiscountSheetState next = m_state;
    next.error = message;
    publish(std::move(next));
}

void DiscountSheetController::setMode(const QString &mode) {
    if (mode != u"percent" && mode != u"flat") return;
    DiscountSheetState next = m_state;
    // The figure is kept across the switch: a typed 10 goes from 10 percent to an amount of 10.
    next.mode = mode;
    next.error.reset();
    publish(std::move(next));
}

void DiscountSheetController::editValue(const QString &text) {
    DiscountSheetState next = m_state;
    const QString kept = keptFigures(text);
    // Any change of the text clears the error; a refused character changes nothing.
    if (kept != next.value) next.error.reset();
    // Published even when the kept text is the same, so the field is told to drop a refused
    // character.
    next.value = kept;
    publish(std::move(next));
}

void DiscountSheetController::editReason(const QString &text) {
    DiscountSheetState next = m_state;
    // Stored untrimmed, so a space typed between two words survives; apply() and writeOff() trim
    // it when they use it.
    next.reason = text;
    publish(std::move(next));
}

void DiscountSheetController::apply() {
    CartController *c = cart();
    // The busy check ignores a second press while the PIN dialog is still open.
    if (!c || m_state.busy || c->cart().isEmpty()) return;
    const double itemsTotal = c->cart().itemsTotal();
    const QString reason = m_state.reason.trimmed();
    const ManualDiscount discount{.type = m_state.mode,
                                  .value = typedFigure(m_state.value),
                                  .reason = reason.isEmpty() ? std::nullopt : std::optional(reason)};
    if (!(discount.value > 0)) return fail(nothingTypedMessage);
    const DiscountRules &rules = registry()->read(discountRulesProvider).value();
    // The rules refuse before any PIN is asked, so a manager is not called for a discount that
    // cannot be given.
    if (const std::optional<QString> refused = rules.refuse(discount, itemsTotal)) return fail(*refused);
    if (rules.needsPinForDiscount(discount, role(), itemsTotal)) {
        // Worked out on the total at this moment and stored with the approval, so the cart learns
        // how large a discount the manager agreed to.
        const double covers = discount.judgedPercentOn(itemsTotal);
        // The task is not awaited: a QCoro task starts at once and runs on after its handle is
        // gone. The callback holds copies because it runs after this method has returned.
        auto asking = withApproval(
            ApprovalAction::discount,
            [this, discount, covers](const Approval &approval) {
                if (CartController *target = cart())
                    target->applyDiscount(
                        discount, CartApproval{.token = approval.token,
                                               .offline = approval.offlineFor(ApprovalAction::discount),
                                               .covers = covers});
            },
            discountPrompt(discount, itemsTotal), discount.percentOn(itemsTotal));
        return;
    }
    c->applyDiscount(discount, std::nullopt);
    emit closeRequested();
}

void DiscountSheetController::writeOff() {
    CartController *c = cart();
    if (!c || m_state.busy || c->cart().isEmpty()) return;
    const QString reason = m_state.reason.trimmed();
    if (reason.isEmpty()) return fail(noReasonMessage);
    if (registry()->read(discountRulesProvider).value().needsPinForFoc(role())) {
        // For a write-off the approval covers a sum of money, the items total, where a discount's
        // covers a percent.
        const double covers = c->cart().itemsTotal();
        auto asking = withApproval(
            ApprovalAction::foc,
            [this, reason, covers](const Approval &approval) {
                if (CartController *target = cart())
                    target->applyFoc(reason, CartApproval{.token = approval.token,
                                                          .offline = approval.offlineFor(ApprovalAction::foc),
                                                          .covers = covers});
            },
            writeOffPrompt(reason), std::nullopt);
        return;
    }
    c->applyFoc(reason, std::nullopt);
    emit closeRequested();
}

void DiscountSheetController::removeDiscount() {
    // Taking a discount off asks for no PIN, and the sheet closes even when the cart is gone.
    if (CartController *c = cart()) c->clearDiscount();
    emit closeRequested();
}

void DiscountSheetController::removeWriteOff() {
    if (CartController *c = cart()) c->clearFoc();
    emit closeRequested();
}

QCoro::Task<> DiscountSheetController::withApproval(ApprovalAction action,
                                                    std::function<void(const Approval &)> change,
                                                    QString prompt, std::optional<double> discountPercent) {
    // The sheet can be destroyed while the PIN dialog is open, so this pointer is checked before
    // any member is used again.
    QPointer self(this);
    DiscountSheetState asking = m_state;
    // Set before the dialog opens, so apply() and writeOff() do nothing until the answer is in.
    asking.busy = true;
    asking.error.reset();
    publish(std::move(asking));
    Registry *r = registry();
    const std::optional<TerminalInfo> terminal = r ? r->read(terminalProvider).terminal() : std::nullopt;
    // A till without terminal details asks with branch 0.
    const std::int64_t branchId = terminal ? terminal->branchId : 0;
    std::optional<Approval> approval;
    std::optional<QString> failure;
    // Covers both opening the dialog and waiting for it, so either failure ends as a sentence on
    // the sheet and busy is still cleared.
    try {
        auto pin = askManagerPin(m_context, action, branchId, prompt, discountPercent);
        approval = co_await pin;
    } catch (...) {
        failure = failureSentence(std::current_exception(), approvalUncheckedMessage,
                                  {.doing = "the manager approval of a discount"});
    }
    if (!self) co_return;
    // Copied afresh from m_state, so anything typed during the wait is kept.
    DiscountSheetState settled = m_state;
    settled.busy = false;
    settled.error = failure;
    publish(std::move(settled));
    // No approval leaves the cart alone and the sheet open, with the failure shown if there was
    // one.
    if (!approval) co_return;
    // Runs before closeRequested, so the cart has been given the change by the time the sheet is
    // told to close.
    change(*approval);
    emit closeRequested();
}

QCoro::Task<> openDiscountSheet(QQuickItem *context) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown() || !context || !context->window()) co_return;
    QObject *sheet = nullptr;
    try {
        sheet = openQmlDialog(context, QStringLiteral("features/cart/DiscountSheet.qml"),
                              std::make_unique<DiscountSheetController>(*registry, context),
                              "the discount sheet");
    } catch (const std::exception &error) {
        // A failed opening is logged and ends the task normally, so an awaiting caller simply
        // carries on.
        qCWarning(lcDiscountSheet) << "the discount sheet could not be opened:" << error.what();
        co_return;
    }
    SheetEnd end(sheet);
    // A sheet that has already ended would not signal again, and waiting for it would never
    // finish.
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
}
