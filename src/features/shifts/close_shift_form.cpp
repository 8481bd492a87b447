/*
 * Drives the close-drawer sheet from a single State: each change copies it, edits the copy and
 * hands it to publish, whose one signal refreshes every property. start() loads the figures and
 * checks the printer in parallel, and the typed count is merged into the figures whenever the view
 * reads them. closeDrawer() passes a valid count to the current shift and then prints, unless the
 * printer is known to have a problem. A change of opening float is tried without approval first
 * and repeated with a manager's token if the service asks for one. After a wait, coroutines check
 * that the form still exists before touching it.
 */
#include "features/shifts/close_shift_form.h"

#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/money.h"
#include "domain/offline_approval.h"
#include "domain/open_orders_read.h"
#include "domain/terminal_notifier.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/printing/current_print_service.h"
#include "features/printing/print_service.h"
#include "features/shifts/cash_json.h"
#include "features/shifts/cash_movement_settings.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/declaration_view.h"
#include "features/shifts/drawer_slip.h"
#include "features/shifts/held_drawer_money.h"

#include <QLocale>

#include <cmath>
#include <exception>

// With no current registry the form can still be made: the subtitle stays empty, and loading,
// closing and changing the float return at once.
CloseShiftForm::CloseShiftForm(QObject *parent) : QObject(parent), m_registry(Registry::currentOrNull()) {}

// Gives null when there was no registry, when it has since been destroyed and when it is torn
// down, so callers have one test to make. Ask again for each operation rather than keeping the
// pointer.
Registry *CloseShiftForm::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

// Replaces the whole state and emits even if nothing differs. Callers that have waited must copy
// m_state after the wait, or they would put back an old count or flag.
void CloseShiftForm::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

void CloseShiftForm::setCount(const QString &count) {
    // Stops a text field bound both ways from answering each signal by setting the same text
    // again.
    if (count == m_state.count) return;
    State next = m_state;
    next.count = count;
    publish(std::move(next));
}

QString CloseShiftForm::title() const {
    return closed() ? QStringLiteral("Drawer closed") : QStringLiteral("Close the drawer");
}

QString CloseShiftForm::subtitle() const {
    Registry *r = registry();
    const auto till = r ? r->read(terminalProvider).terminal() : std::nullopt;
    return till ? till->name : QString();
}

// The pointer leads into m_state, so it holds only until the next publish.
const CloseShiftForm::Json *CloseShiftForm::shownFigures() const {
    if (m_state.closed) return &m_state.closed->declaration;
    if (m_state.figures) return &*m_state.figures;
    return nullptr;
}

// Works on a copy, so the loaded figures never take in a half-typed count. Without figures it
// gives an empty object.
CloseShiftForm::Json CloseShiftForm::figuresWithTheCount() const {
    const Json *shown = shownFigures();
    if (!shown) return Json::object();
    Json figures = *shown;
    if (m_state.closed) return figures;
    // Before the close the count is the one being typed: no verdict until there is one, and the
    // difference follows it as it is typed.
    const std::optional<double> counted = countOf(m_state.count);
    const double expected = cash_json::money(json_values::at(figures, "expected_cash"));
    // With 250 expected and "240.5" typed, the count is 240.5 and the variance -9.5, negative when
    // cash is short. With nothing or "abc" typed both are null rather than 0, which would read as
    // a real count.
    figures["counted_cash"] = counted ? Json(Money::round(*counted)) : Json(nullptr);
    figures["cash_variance"] = counted ? Json(Money::round(*counted - expected)) : Json(nullptr);
    return figures;
}

QVariantList CloseShiftForm::sections() const {
    return shownFigures() ? declaration_view::sectionsForView(figuresWithTheCount()) : QVariantList();
}

// Unlike sections(), this passes on the empty object while no figures are known, so bannerForView
// has to accept one.
QVariantMap CloseShiftForm::banner() const { return declaration_view::bannerForView(figuresWithTheCount()); }

bool CloseShiftForm::mayChangeFloat() const {
    Registry *r = registry();
    // A current drawer is required because changeFloat sends that drawer to the service and does
    // nothing without one.
    return !closed() && r && r->read(currentShiftProvider).state().has_value();
}

// Up to three independent notices joined by spaces, empty when none applies. They inform only:
// closeDrawer() does not look at these counts.
QString CloseShiftForm::pendingText() const {
    if (closed()) return {};
    QStringList parts;
    // Whether the waiting sales' cash is in the figures depends on whose figures they are: a cashier
    // told it is missing would take it out of the count.
    if (m_state.pending > 0)
        parts.append(QString::number(m_state.pending) +
                     QStringLiteral(" sale(s) rung on this till have not reached the server yet. ") +
                     (m_state.figuresTillsOwn
                          ? QStringLiteral("The figures above are this till's own and hold their cash — send "
                                           "them from the outbox when the connection is back.")
                          : QStringLiteral("Their cash is not in the figures above — send them from the "
                                           "outbox first.")));
    if (m_state.heldMoney > 0)
        parts.append(QString::number(m_state.heldMoney) +
                     QStringLiteral(" cash movement(s) and expense(s) of this drawer have not reached the "
                                    "server yet. The close goes up after them, never before."));
    if (const QString open = open_orders::stillOpenSentence(m_state.openOrders); !open.isEmpty())
        parts.append(open + QStringLiteral(" They stay open after this drawer closes."));
    return parts.join(u' ');
}

QString CloseShiftForm::readinessText() const {
    if (closed() || !m_state.readiness || m_state.readiness->ok) return {};
    return m_state.readiness->sentence() +
           QStringLiteral(
               " The declaration will not print. Fix it and check again, or close without printing.");
}

// Must follow the same condition as the print decision in closeWith. An unknown readiness keeps
// the plain label, and the close then does try to print.
QString CloseShiftForm::submitLabel() const {
    return m_state.readiness && !m_state.readiness->ok ? QStringLiteral("Close without printing")
                                                       : QStringLiteral("Close the drawer");
}

// Gives nothing for blank text, text that does not parse and values Money::isAmount refuses, so
// callers can tell "no count" from a count of 0.
std::optional<double> CloseShiftForm::countOf(const QString &typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    // The C locale keeps the decimal mark a point whatever language the till runs in.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !Money::isAmount(value)) return std::nullopt;
    return value;
}

// A count with the sign checked as well: "0" is a valid float, "-5" is not.
std::optional<double> CloseShiftForm::floatOf(const QString &typed) {
    const std::optional<double> value = countOf(typed);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

QString CloseShiftForm::floatText(double openingFloat) {
    // Rounded first so that the whole-number test and the text use the same value: 100 gives
    // "100", 99.5 gives "99.50".
    const double rounded = Money::round(openingFloat);
    // A whole float reads without decimals; any other keeps its cents, so saving it unchanged
    // changes nothing.
    if (rounded == std::trunc(rounded)) return QString::number(rounded, 'f', 0);
    return QString::number(rounded, 'f', 2);
}

void CloseShiftForm::start() {
    // Later calls do nothing, even if the first load failed, so showing the sheet again does not
    // repeat the requests.
    if (m_started) return;
    m_started = true;
    // QCoro tasks start at once and run on after the Task object is dropped, so neither of these
    // waits for the other.
    auto loading = loadFigures();
    auto checking = checkPrinter();
}

void CloseShiftForm::checkAgain() {
    // Refused during a close because checkPrinter clears the readiness first, and closeWith reads
    // it when the close ends to decide about printing.
    if (m_state.busy || closed()) return;
    auto checking = checkPrinter();
}

// Runs at the start and again after a float change. Without a registry or a drawer it leaves the
// state untouched.
QCoro::Task<> CloseShiftForm::loadFigures() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    // Copied, since the current shift may be replaced during the waits below while all the
    // readings must be about the same drawer.
    const std::optional<LocalShift> drawer = r->read(currentShiftProvider).state();
    if (!drawer) co_return;
    const bool lines = r->read(cashMovementSettingsProvider).value().linesOnDeclaration;
    ShiftService &shifts = r->read(shiftServiceProvider);
    std::optional<ShiftService::LiveDeclaration> figures;
    int pending = 0;
    int heldMoney = 0;
    try {
        auto reading = shifts.liveDeclaration(*drawer, lines);
        figures = co_await reading;
        // Tested after each wait: a result that arrives for a form that is gone or a registry that
        // has moved on is dropped.
        if (!self || !generation) co_return;
        auto counting = shifts.pendingFor(*drawer);
        pending = co_await counting;
        if (!self || !generation) co_return;
        HeldDrawerMoney held(r->read(apiProvider), r->read(offlineStoreProvider));
        auto countingHeld = held.heldFor(drawer->clientUuid);
        heldMoney = co_await countingHeld;
    } catch (...) {
        if (!self) co_return;
        // Only the error changes, so figures and counts from an earlier load stay on the sheet.
        State failed = m_state;
        failed.error = failureSentence(std::current_exception(), unexpectedMessage,
                                       {.doing = "reading the drawer's figures"});
        publish(std::move(failed));
        co_return;
    }
    if (!self || !generation) co_return;
    // Copied after the waits, so a count typed meanwhile survives. The figures, their origin and
    // the waiting counts go out together because pendingText words the sales notice by that
    // origin.
    State next = m_state;
    next.figures = std::move(figures->figures);
    next.figuresTillsOwn = figures->tillsOwn;
    next.pending = pending;
    next.heldMoney = heldMoney;
    publish(std::move(next));

    // Said after the figures, which never wait for it.
    auto countingOpen = open_orders::countOpen(r->read(apiProvider));
    const std::optional<int> open = co_await countingOpen;
    if (!self || !generation) co_return;
    // A fresh copy again, as the cashier may have typed while the orders were being counted.
    State counted = m_state;
    counted.openOrders = open;
    publish(std::move(counted));
}

QCoro::Task<> CloseShiftForm::checkPrinter() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    // Takes the previous problem off the sheet while the new check runs. Until it answers, the
    // readiness is unknown and a close would try to print.
    State cleared = m_state;
    cleared.readiness.reset();
    publish(std::move(cleared));
    // The shared pointer keeps this print service alive through the wait, even if the provider
    // changes to another.
    const std::shared_ptr<PrintService> printer = r->read(printServiceProvider).service();
    // Stands as the answer when there is no print service, so the check ends with a problem to
    // show instead of an unknown.
    PrintOutcome outcome = PrintService::noReceiptPrinter();
    if (printer) outcome = co_await printer->shiftReadiness();
    if (!self) co_return;
    State next = m_state;
    next.readiness = std::move(outcome);
    publish(std::move(next));
}

void CloseShiftForm::closeDrawer() {
    // Keeps a second press from sending another close while one is running or after one has
    // succeeded.
    if (m_state.busy || closed()) return;
    const std::optional<double> counted = countOf(m_state.count);
    if (!counted) {
        // Closing is final: a count that is not a number must not close the drawer at 0.
        State refused = m_state;
        refused.error = notANumberMessage;
        publish(std::move(refused));
        return;
    }
    auto closing = closeWith(*counted);
}

QCoro::Task<> CloseShiftForm::closeWith(double counted) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    State busy = m_state;
    // While this is set, another close, a float change and a repeated printer check are all
    // refused.
    busy.busy = true;
    busy.error.reset();
    publish(std::move(busy));

    std::optional<ShiftClose> result;
    std::optional<QString> failure;
    try {
        // The current shift clears its own drawer when this succeeds. On a throw the sheet stays
        // open for another try, with the count still in place.
        auto closing = r->read(currentShiftProvider).close(counted);
        result = co_await closing;
    } catch (...) {
        failure =
            failureSentence(std::current_exception(), unexpectedMessage, {.doing = "closing the drawer"});
    }
    if (!self) co_return;
    State next = m_state;
    next.busy = false;
    next.error = failure;
    // Worked out before the result is moved away. An unfinished printer check counts as ready;
    // only a known problem skips the slip.
    const bool printNow = result && (!m_state.readiness || m_state.readiness->ok);
    if (result) next.closed = std::move(result);
    publish(std::move(next));
    // Comes after the publish because printSlip returns at once unless the state holds the closed
    // drawer. It is not awaited: the close stands however the print ends.
    if (printNow) auto printing = printSlip();
}

void CloseShiftForm::print() {
    if (!m_state.closed || m_state.printing) return;
    auto printing = printSlip();
}

QCoro::Task<> CloseShiftForm::printSlip() {
    QPointer self(this);
    Registry *r = registry();
    if (!r || !m_state.closed) co_return;
    // A copy, so the shift and its declaration stay unchanged for the whole print.
    const ShiftClose closed = *m_state.closed;
    State printing = m_state;
    printing.printing = true;
    publish(std::move(printing));
    const PrintOutcome outcome = co_await printShiftSlip(*r, closed.shift, closed.declaration);
    if (!self) co_return;
    State next = m_state;
    next.printing = false;
    // A failed print is kept the same way as a good one, and print() may then be called again.
    next.printed = outcome;
    publish(std::move(next));
}

QString CloseShiftForm::floatStartText() const {
    Registry *r = registry();
    const std::optional<LocalShift> drawer = r ? r->read(currentShiftProvider).state() : std::nullopt;
    return drawer ? floatText(drawer->openingFloat) : QString();
}

// Has to accept exactly what changeOpeningFloat accepts, or the dialog would offer a save that
// does nothing.
bool CloseShiftForm::floatSavable(const QString &amount, const QString &reason) const {
    return floatOf(amount).has_value() && !reason.trimmed().isEmpty();
}

void CloseShiftForm::changeOpeningFloat(const QString &amount, const QString &reason, QQuickItem *host) {
    const std::optional<double> value = floatOf(amount);
    if (!value || reason.trimmed().isEmpty() || m_state.busy || closed()) return;
    // The first attempt carries no token. The host is held weakly because it may be gone by the
    // time a PIN dialog is needed.
    auto changing = changeFloat(std::nullopt, *value, reason.trimmed(), QPointer<QQuickItem>(host));
}

// Runs at most twice for one request: the first pass has no token and may lead to the manager's
// PIN, the second carries the token and never asks again.
QCoro::Task<> CloseShiftForm::changeFloat(std::optional<QString> token, double amount, QString reason,
                                          QPointer<QQuickItem> host) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    CurrentShift &current = r->read(currentShiftProvider);
    const std::optional<LocalShift> drawer = current.state();
    if (!drawer) co_return;
    State busy = m_state;
    busy.busy = true;
    busy.error.reset();
    publish(std::move(busy));

    std::optional<QString> failure;
    bool askManager = false;
    try {
        auto changing = r->read(shiftServiceProvider).changeOpeningFloat(*drawer, token, reason, amount);
        LocalShift changed = co_await changing;
        if (!self || !generation) co_return;
        // Must come before the reload, which takes the drawer from the current shift and would
        // otherwise read figures for the old float.
        current.replace(std::move(changed));
        auto reloading = loadFigures();
        co_await reloading;
    } catch (const ApiFailure &apiFailure) {
        // Only a refusal naming this field on the first attempt leads to the PIN dialog. With a
        // token already sent, the same refusal is shown as an error.
        if (!token && apiFailure.fieldErrors.contains(QStringLiteral("approval_token")))
            askManager = true;
        else
            failure =
                failureSentence(apiFailure, unexpectedMessage,
                                {.doing = "changing the opening amount", .offline = needsInternetMessage});
    } catch (...) {
        failure = failureSentence(std::current_exception(), unexpectedMessage,
                                  {.doing = "changing the opening amount"});
    }
    if (!self || !generation) co_return;
    State done = m_state;
    // Released before the manager is asked, so the sheet is not held busy behind the dialog; the
    // second attempt sets it again.
    done.busy = false;
    done.error = failure;
    publish(std::move(done));
    if (!askManager) co_return;

    const auto till = r->read(terminalProvider).terminal();
    std::optional<Approval> approval;
    try {
        if (!host) co_return;
        auto asking =
            askManagerPin(host, ApprovalAction::openingFloat, till ? till->branchId : 0, approvalReason);
        approval = co_await asking;
    } catch (...) {
        if (!self) co_return;
        State failed = m_state;
        failed.error =
            failureSentence(std::current_exception(), unexpectedMessage, {.doing = "asking a manager"});
        publish(std::move(failed));
        co_return;
    }
    // No approval ends the change quietly, with the float as it was and no error.
    if (!self || !generation || !approval) co_return;
    if (!approval->token) {
        // Approved on the till without the service: the change itself still needs it.
        State offline = m_state;
        offline.error = needsInternetMessage;
        publish(std::move(offline));
        co_return;
    }
    // The same amount and reason go up again, so the approval covers what the cashier first
    // entered.
    auto again = changeFloat(approval->token, amount, std::move(reason), host);
    co_await again;
}
