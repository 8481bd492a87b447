/*
 * Puts the shared AppUpdateCheck and SelfUpdater of the current registry before QML. Each
 * `changed` of the check first arms or cancels the timer and then goes out as stateChanged, on
 * which the properties are read afresh. While an update is required, the timer leads to timeToAsk,
 * which asks again and arms the next round. Without a live registry the getters fall back to an
 * empty answer and the actions on the update do nothing.
 */
#include "features/support/app_update_controller.h"

#include "features/outbox/retry_timer.h"
#include "features/support/self_updater.h"
#include "features/support/support_timers.h"
#include "features/support/update_actions.h"
#include "platform/platform_links.h"

AppUpdateController::AppUpdateController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    m_check = &registry->read(appUpdateProvider);
    m_updater = &registry->read(selfUpdaterProvider);
    connect(m_check, &AppUpdateCheck::changed, this, [this] {
        followRequirement();
        emit stateChanged();
    });
    // The check is shared and may already hold a mandatory answer from before this object
    // connected; no signal would come for that, so the timer is set here once.
    followRequirement();
}

// Defined here because the header only forward-declares RetryTimer, and the unique_ptr needs the
// complete type to delete it.
AppUpdateController::~AppUpdateController() = default;

void AppUpdateController::followRequirement() {
    if (!live() || !requiresUpdate()) {
        if (m_asking) m_asking->cancel();
        return;
    }
    // One question brings `changed` twice, when it goes out and when it ends. Starting an armed
    // timer again each time would push the next question back, so a running countdown is left
    // alone.
    if (m_asking && m_asking->isArmed()) return;
    if (!m_asking) m_asking = m_registry->read(supportTimersProvider).make();
    m_asking->start(askEvery, [this] { timeToAsk(); });
}

void AppUpdateController::timeToAsk() {
    if (!live()) return;
    m_check->askAgain();
    // Armed again now, not by the answer: a question that never ends must not stop the asking.
    followRequirement();
}

bool AppUpdateController::checking() const { return live() && m_check->askingAgain(); }

QString AppUpdateController::checkNote() const {
    return live() && m_check->lastAskFailed() ? checkFailedNote : QString();
}

void AppUpdateController::checkAgain() {
    if (live()) m_check->askAgain();
}

bool AppUpdateController::live() const { return m_registry && !m_registry->isTornDown() && m_check; }

const AppUpdate &AppUpdateController::update() const {
    // Callers get a reference, so the empty answer has to outlast the call.
    static const AppUpdate none;
    return live() ? m_check->update() : none;
}

bool AppUpdateController::bannerShown() const {
    if (!live() || m_dismissed || m_check->phase() != AppUpdateCheck::Phase::answered) return false;
    // A mandatory update never shows as a banner; requiresUpdate reports it instead, and
    // dismissing the banner has no effect on that.
    return update().updateAvailable && !update().mandatory;
}

bool AppUpdateController::requiresUpdate() const { return live() && m_check->requiresUpdate(); }

QString AppUpdateController::bannerText() const {
    return QStringLiteral("Tavrilo ") + label() + QStringLiteral(" is out. ") +
           update().notes.value_or(QStringLiteral("Take it after closing."));
}

bool AppUpdateController::canInstall() const { return live() && m_updater->canInstall(update()); }

bool AppUpdateController::fromStore() const { return installedFromStore(); }

QString AppUpdateController::actionLabel() const {
    return updateActionLabel(updateActionFor(update(), canInstall(), fromStore()));
}

QString AppUpdateController::thisBuild() const { return this_build::label(); }

QString AppUpdateController::fileKind() const {
    return fromStore() ? QStringLiteral("Microsoft Store") : QStringLiteral("Linux package");
}

void AppUpdateController::dismissBanner() {
    m_dismissed = true;
    emit stateChanged();
}

void AppUpdateController::act(QQuickItem *context) {
    if (!live()) return;
    runUpdateAction(context, updateActionFor(update(), canInstall(), fromStore()), update());
}

void AppUpdateController::updateNow(QQuickItem *context) {
    // canInstall already covers a registry that is gone, so there is no test of live() here.
    if (canInstall()) showSelfUpdate(context, update());
}

void AppUpdateController::openStore(QQuickItem *context) { openStoreForUpdate(context); }

void AppUpdateController::download(QQuickItem *context) {
    if (live()) downloadUpdate(context, update());
}

void AppUpdateController::copyLink() {
    if (!url().isEmpty()) copyUpdateLink(url());
}
