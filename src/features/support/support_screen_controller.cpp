/*
 * Feeds the support screen with a diagnostics snapshot, the update status and its action, the
 * report to support and the reset of the till. follow() ties it to the services: a change in the
 * bundle, outbox, printers or terminal gathers the snapshot anew, while update and display changes
 * only make the screen read again. Sending and resetting are coroutines that publish changed
 * copies of one State. The reset goes through counting, a question, a manager PIN and calling off
 * background work before the wipe, and each step can end it.
 */
#include "features/support/support_screen_controller.h"

#include "core/app_restart.h"
#include "core/failure_sentence.h"
#include "core/tavrilo_api.h"
#include "domain/open_orders_read.h"
#include "domain/terminal_notifier.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/display/display_problem.h"
#include "features/outbox/background_sync.h"
#include "features/outbox/outbox_notifier.h"
#include "features/printing/local_printers.h"
#include "features/support/app_update.h"
#include "features/support/reset_dialog_controller.h"
#include "features/support/self_updater.h"
#include "features/support/till_reset.h"
#include "features/support/update_actions.h"
#include "platform/platform_links.h"
#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/qml_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString countFailedSentence =
    u"This till could not count what it still holds, so it was not reset. Try again."_s;
const QString resetFailedSentence = u"This till could not be reset. Try again, or ask support."_s;

// Opens one of the reset's questions and waits for its answer; none when it was closed otherwise.
QCoro::Task<std::optional<bool>> askReset(QQuickItem *context, const QString &file, QString text) {
    auto controller = std::make_unique<ResetDialogController>(std::move(text));
    // Taken while the controller is still held here; the next lines move it into the dialog.
    auto answer = controller->answer();
    ResetDialogController *logic = controller.get();
    QObject *dialog = openQmlDialog(context, file, std::move(controller), "a reset dialog");
    // closed() is not a member of QObject, the type at hand, so the connection is made by name and
    // cancel() has to be a slot. Closing the dialog without a choice thus ends the wait below too.
    QObject::connect(dialog, SIGNAL(closed()), logic, SLOT(cancel()));
    co_return co_await answer;
}

QString blockedText(const TillHolding &held) {
    // This newline and the one before each bullet leave an empty line between the refusal and the
    // list.
    QString text = TillReset::refusalFor(held) + u"\n"_s;
    for (const QString &line : held.lines())
        text += u"\n•  "_s + line;
    return text;
}
} // namespace

SupportScreenController::SupportScreenController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    // The service pointers stay null then. live() is false as well, and the methods that use those
    // pointers ask it first.
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    follow();
}

SupportScreenController::SupportScreenController(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(&registry) {
    follow();
}

void SupportScreenController::follow() {
    Registry &registry = *m_registry;
    m_check = &registry.read(appUpdateProvider);
    m_updater = &registry.read(selfUpdaterProvider);
    m_displayProblem = new DisplayProblemWatch(this);
    connect(m_displayProblem, &DisplayProblemWatch::changed, this, &SupportScreenController::stateChanged);
    connect(m_check, &AppUpdateCheck::changed, this, &SupportScreenController::stateChanged);
    connect(&registry.read(bundleProvider), &BundleHolder::changed, this, &SupportScreenController::regather);
    connect(&registry.read(outboxProvider), &OutboxNotifier::stateChanged, this,
            &SupportScreenController::regather);
    connect(&registry.read(localPrintersProvider), &LocalPrinters::printersChanged, this,
            &SupportScreenController::regather);
    connect(&registry.read(terminalProvider), &TerminalNotifier::stateChanged, this,
            &SupportScreenController::regather);
    // The signals tell only of later changes, so the first snapshot is gathered here.
    regather();
}

bool SupportScreenController::live() const { return m_registry && !m_registry->isTornDown(); }

void SupportScreenController::regather() {
    // Without a standing registry the last snapshot stays on the screen.
    if (!live()) return;
    m_snapshot = Diagnostics(*m_registry).gather();
    emit stateChanged();
}

void SupportScreenController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

QVariantList SupportScreenController::headlines() const {
    QVariantList rows;
    for (const SupportHeadline &line : Diagnostics::headlinesOf(m_snapshot))
        rows.append(
            QVariantMap{{u"label"_s, line.label}, {u"value"_s, line.value}, {u"flagged"_s, line.flagged}});
    // The host program tells why a display it was asked for does not show; nothing tells it otherwise.
    if (const QString problem = m_displayProblem ? m_displayProblem->problem() : QString();
        !problem.isEmpty())
        rows.append(
            QVariantMap{{u"label"_s, u"Customer display"_s}, {u"value"_s, problem}, {u"flagged"_s, true}});
    return rows;
}

QString SupportScreenController::intro() const {
    return u"Tavrilo "_s + this_build::label() +
           u". Write what went wrong and send it — Tavrilo support receives it with this till’s details. "
           u"Nothing "
           u"secret and nobody’s customer is in it: no password, no PIN, no printer key, no order."_s;
}

QString SupportScreenController::updateStatus() const {
    if (!live()) return {};
    switch (m_check->phase()) {
    case AppUpdateCheck::Phase::asking:
        return u"Checking…"_s;
    case AppUpdateCheck::Phase::failed:
        return couldNotCheck;
    case AppUpdateCheck::Phase::answered:
        break;
    }
    const AppUpdate &update = m_check->update();
    // Tested before `updateAvailable`, so that an update which is both reads as required.
    if (update.mandatory)
        return u"Tavrilo "_s + update.label() + u" is REQUIRED — selling is stopped on this build."_s;
    if (update.updateAvailable) return u"Tavrilo "_s + update.label() + u" is out."_s;
    return u"Up to date."_s;
}

bool SupportScreenController::updateFlagged() const {
    // Marks an optional update only; for a mandatory one this is false, though updateStatus()
    // calls it required.
    return live() && m_check->phase() == AppUpdateCheck::Phase::answered && !m_check->update().mandatory &&
           m_check->update().updateAvailable;
}

QString SupportScreenController::updateAction() const {
    // `updateAvailable` alone decides here: a mandatory answer without it offers no action. The
    // empty text also keeps runUpdateAction() from doing anything.
    if (!live() || m_check->phase() != AppUpdateCheck::Phase::answered || !m_check->update().updateAvailable)
        return {};
    const AppUpdate &update = m_check->update();
    return updateActionLabel(updateActionFor(update, m_updater->canInstall(update), installedFromStore()));
}

void SupportScreenController::check() {
    if (live()) m_check->recheck();
}

void SupportScreenController::runUpdateAction(QQuickItem *context) {
    // One test for three cases: no live registry, a check without an answer and no update on
    // offer. Past it, m_check and m_updater are set.
    if (updateAction().isEmpty()) return;
    const AppUpdate &update = m_check->update();
    ::runUpdateAction(context, updateActionFor(update, m_updater->canInstall(update), installedFromStore()),
                      update);
}

void SupportScreenController::send(const QString &note) {
    if (!live() || m_state.sending) return;
    // The coroutine runs at once up to its first wait, so `sending` is already true when this
    // returns and a second call is turned away. Dropping the task does not cancel it.
    auto sending = sendReport(note);
}

// The note is taken by value because the coroutine outlives the caller's string.
QCoro::Task<> SupportScreenController::sendReport(QString note) {
    QPointer self(this);
    State next = m_state;
    next.sending = true;
    next.result.reset();
    publish(next);
    // Gathers for itself instead of using m_snapshot. It lives in the coroutine's frame and so
    // lasts through the wait.
    Diagnostics diagnostics(*m_registry);
    auto sending = diagnostics.send(note);
    const QString message = co_await sending;
    if (!self) co_return;
    // Copied afresh, since a reset may have published its own fields during the wait; the copy
    // from before would undo them.
    next = m_state;
    next.sending = false;
    next.result = message;
    publish(next);
}

void SupportScreenController::copyReport() {
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(m_snapshot.dump(2)));
    if (live()) m_registry->read(noticeMessengerProvider).showNotice(u"Copied."_s, NoticeTone::success);
}

void SupportScreenController::startReset(QQuickItem *context) {
    if (!live() || m_state.resetChecking || !context) return;
    auto resetting = reset(context);
}

// The item is held weakly because it can be destroyed during any of the waits, and the dialogs
// need it.
QCoro::Task<> SupportScreenController::reset(QPointer<QQuickItem> context) {
    QPointer self(this);
    State next = m_state;
    next.resetChecking = true;
    next.resetError.reset();
    publish(next);

    TillHolding held;
    try {
        auto counting = m_registry->read(tillResetProvider).holding();
        held = co_await counting;
    } catch (...) {
        // Made inside the handler, where current_exception() still has the failure, and before the
        // test of `self`, so it happens even when the screen is gone.
        const QString sentence = failureSentence(std::current_exception(), countFailedSentence,
                                                 {.doing = "counting what the till holds"});
        if (!self) co_return;
        next = m_state;
        next.resetChecking = false;
        next.resetError = sentence;
        publish(next);
        co_return;
    }
    if (!self || !context || !live()) co_return;
    // Orders open on the service outlive the reset; the question says how many.
    QString openOrders;
    // Asked only when the till holds nothing; otherwise the reset is refused below and the number
    // would not be shown.
    if (held.isEmpty()) {
        auto countingOpen = open_orders::countOpen(m_registry->read(apiProvider));
        openOrders = open_orders::stillOpenSentence(co_await countingOpen);
        if (!self || !context || !live()) co_return;
    }
    next = m_state;
    // The flag covers the counting alone and falls before a question opens.
    next.resetChecking = false;
    publish(next);

    try {
        if (!held.isEmpty()) {
            auto blocked = askReset(context, u"features/support/ResetBlockedDialog.qml"_s, blockedText(held));
            // The answer is not used: this dialog has only "OK", and the reset ends here whatever
            // closed it.
            co_await blocked;
            co_return;
        }
        auto asking =
            askReset(context, u"features/support/ResetConfirmDialog.qml"_s,
                     openOrders.isEmpty() ? QString() : openOrders + u" The reset leaves them there."_s);
        const std::optional<bool> go = co_await asking;
        // `go` is optional, so this stops on false and on no answer alike; only an explicit true
        // goes on.
        if (!self || !context || !live() || go != true) co_return;

        auto pinning = askManagerPinTo(
            context,
            [](Registry &registry, QString pin) -> QCoro::Task<Approval> {
                // The lambda captures nothing and gets what it needs as parameters. Captures live
                // in the lambda object, not in the coroutine's frame, and could be gone after this
                // wait.
                auto authorising = registry.read(tillResetProvider).authorise(pin);
                const TillResetApproval approval = co_await authorising;
                Approval granted;
                granted.approverName = approval.approverName;
                // The reverse of `confirmed`: an approval that was not confirmed becomes one
                // granted on the till, and the message after the restart is then `approvedHere`.
                granted.grantedOnTill = !approval.confirmed;
                co_return granted;
            },
            u"Resetting this till back to new"_s);
        const std::optional<Approval> approval = co_await pinning;
        // No approval ends the reset quietly, without an error on the screen.
        if (!approval || !self || !context || !live()) co_return;

        // Looked up before the background work is called off, so a missing root leaves that work
        // running. The throw lands in the catch below and shows as `resetError`.
        AppRestart *root = AppRestart::current();
        if (!root) throw std::logic_error("no application root to restart");
        // The scheduler is one of the services the restart takes down, so its work is called off
        // now, while it still stands; a failure here stops nothing.
        try {
            auto cancelling = m_registry->read(backgroundSyncProvider).cancel();
            co_await cancelling;
        } catch (...) {
        }
        // No dialog follows, so `context` no longer matters.
        if (!self || !live()) co_return;
        // A copy, which the lambda below captures by value: the wipe then needs neither this
        // controller nor the registry, which the restart takes down.
        const DeviceWipeGround ground = m_registry->read(deviceWipeGroundProvider);
        const QString message =
            approval->grantedOnTill ? reset_messages::approvedHere : reset_messages::confirmed;
        auto restarting = root->wipeAndRestart(message, [ground]() { return wipeThisDevice(ground); });
    } catch (...) {
        const QString sentence =
            failureSentence(std::current_exception(), resetFailedSentence, {.doing = "resetting the till"});
        if (!self) co_return;
        // The copy keeps whatever sending has published meanwhile; `resetChecking` was already
        // cleared before the questions.
        next = m_state;
        next.resetError = sentence;
        publish(next);
    }
}
