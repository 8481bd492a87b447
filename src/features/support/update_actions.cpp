#include "features/support/update_actions.h"

#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/qml_dialog.h"
#include "features/outbox/retry_timer.h"
#include "features/support/self_update_dialog.h"
#include "features/support/self_updater.h"
#include "features/support/support_timers.h"
#include "platform/platform_links.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>

#include <chrono>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcUpdateScreens, "tavrilo.support.updates")

void notify(const QString &message, NoticeTone tone,
            std::optional<std::chrono::milliseconds> duration = std::nullopt) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    registry->read(noticeMessengerProvider).showNotice(message, tone, duration);
}

const QString storeAdvice = QStringLiteral(" Press Get updates, and update Tavrilo when the cart is empty. "
                                           "If Tavrilo is not listed yet, the Store has "
                                           "not received this version — try again later.");
} // namespace

UpdateAction updateActionFor(const AppUpdate &update, bool canInstall, bool fromStore) {
    if (canInstall) return UpdateAction::updateNow;
    if (fromStore) return UpdateAction::store;
    if (!update.url) return UpdateAction::how;
    return UpdateAction::download;
}

QString updateActionLabel(UpdateAction action) {
    switch (action) {
    case UpdateAction::updateNow:
        return QStringLiteral("Update now");
    case UpdateAction::store:
        return QStringLiteral("Microsoft Store");
    case UpdateAction::how:
        return QStringLiteral("How");
    case UpdateAction::download:
        return QStringLiteral("Download");
    }
    return {};
}

void showSelfUpdate(QQuickItem *context, const AppUpdate &update) {
    try {
        openSelfUpdateDialog(context, update);
    } catch (const std::exception &error) {
        qCWarning(lcUpdateScreens) << "the self-update dialog could not open:" << error.what();
    }
}

void showUpdateDetails(QQuickItem *context, const AppUpdate &update) {
    try {
        openQmlDialog(context, QStringLiteral("features/support/UpdateDetailsDialog.qml"),
                      std::make_unique<UpdateDetailsController>(update), "the update details");
    } catch (const std::exception &error) {
        qCWarning(lcUpdateScreens) << "the update details could not open:" << error.what();
    }
}

QCoro::Task<> openStoreForUpdate(QPointer<QQuickItem> context) {
    auto opening = openStoreUpdates();
    const bool opened = co_await opening;
    if (!context) co_return;
    notify((opened ? QStringLiteral("The Microsoft Store has opened.")
                   : QStringLiteral("Open the Microsoft Store.")) +
               storeAdvice,
           NoticeTone::info, std::chrono::milliseconds(8000));
}

QCoro::Task<> downloadUpdate(QPointer<QQuickItem> context, AppUpdate update, bool fromDetails) {
    if (installedFromStore()) {
        auto opening = openStoreForUpdate(context);
        co_await opening;
        co_return;
    }
    bool opened = false;
    if (update.url) {
        auto browsing = openInBrowser(*update.url);
        opened = co_await browsing;
    }
    if (!context) co_return;
    if (opened)
        notify(QStringLiteral(
                   "The download has opened in the browser. Run the installer when it finishes — best "
                   "after closing time."),
               NoticeTone::info);
    else if (fromDetails)
        notify(QStringLiteral("No browser opened on this computer. Copy the download link and open it in a "
                              "browser."),
               NoticeTone::warning);
    else
        showUpdateDetails(context, update);
}

void runUpdateAction(QQuickItem *context, UpdateAction action, const AppUpdate &update) {
    switch (action) {
    case UpdateAction::updateNow:
        showSelfUpdate(context, update);
        return;
    case UpdateAction::store:
        openStoreForUpdate(context);
        return;
    case UpdateAction::how:
        showUpdateDetails(context, update);
        return;
    case UpdateAction::download:
        downloadUpdate(context, update);
        return;
    }
}

void copyUpdateLink(const QString &url) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(url);
    notify(QStringLiteral("Link copied. Open it in the browser to download the installer."),
           NoticeTone::success);
}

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
    followRequirement();
}

AppUpdateController::~AppUpdateController() = default;

void AppUpdateController::followRequirement() {
    if (!live() || !requiresUpdate()) {
        if (m_asking) m_asking->cancel();
        return;
    }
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
    static const AppUpdate none;
    return live() ? m_check->update() : none;
}

bool AppUpdateController::bannerShown() const {
    if (!live() || m_dismissed || m_check->phase() != AppUpdateCheck::Phase::answered) return false;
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
    if (canInstall()) showSelfUpdate(context, update());
}

void AppUpdateController::openStore(QQuickItem *context) { openStoreForUpdate(context); }

void AppUpdateController::download(QQuickItem *context) {
    if (live()) downloadUpdate(context, update());
}

void AppUpdateController::copyLink() {
    if (!url().isEmpty()) copyUpdateLink(url());
}

UpdateDetailsController::UpdateDetailsController(AppUpdate update, QObject *parent)
    : QObject(parent), m_update(std::move(update)) {}

QString UpdateDetailsController::title() const { return QStringLiteral("Tavrilo ") + m_update.label(); }

QString UpdateDetailsController::text() const {
    return m_update.notes.value_or(QStringLiteral("A newer build of the till app is available."));
}

bool UpdateDetailsController::fromStore() const { return installedFromStore(); }

void UpdateDetailsController::download(QQuickItem *context) { downloadUpdate(context, m_update, true); }

void UpdateDetailsController::openStore(QQuickItem *context) { openStoreForUpdate(context); }

void UpdateDetailsController::copyLink() {
    if (m_update.url) copyUpdateLink(*m_update.url);
}
