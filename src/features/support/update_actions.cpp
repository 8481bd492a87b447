/*
 * Picks the one action an update gets and carries it out through a dialog, the store, the browser
 * or a notice. `updateActionFor` and `updateActionLabel` only map values; `runUpdateAction` starts
 * the chosen way. The store and download ways are coroutines that hold the calling item in a
 * QPointer and test it before they show anything, since the screen may close during a wait. A
 * download can end in the store or in the details dialog, depending on how the till was installed
 * and whether a browser opened.
 */
#include "features/support/update_actions.h"

#include "features/support/self_update_dialog_controller.h"
#include "features/support/self_updater.h"
#include "features/support/update_details_controller.h"
#include "platform/platform_links.h"
#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/qml_dialog.h"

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
    // A coroutine can get here after a wait, when the registry may be gone or torn down; the
    // message is then dropped.
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    registry->read(noticeMessengerProvider).showNotice(message, tone, duration);
}

// Starts with a space because it is joined to either opening sentence in `openStoreForUpdate`.
const QString storeAdvice = QStringLiteral(" Press Get updates, and update Tavrilo when the cart is empty. "
                                           "If Tavrilo is not listed yet, the Store has "
                                           "not received this version — try again later.");
} // namespace

// The order decides: an update that can be installed in the app is offered that way even on a
// store install, and a missing link matters only when neither flag is set. With both flags false
// and no link the result is `how`.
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
    // Reached only by a value outside the enum, which gets an empty label.
    return {};
}

// A dialog that throws while opening ends in a log line, and the caller is not told.
void showSelfUpdate(QQuickItem *context, const AppUpdate &update) {
    try {
        openSelfUpdateDialog(context, update);
    } catch (const std::exception &error) {
        qCWarning(lcUpdateScreens) << "the self-update dialog could not open:" << error.what();
    }
}

void showUpdateDetails(QQuickItem *context, const AppUpdate &update) {
    try {
        // The controller gets its own copy of `update`, so the dialog does not depend on the
        // caller's object after this returns.
        openQmlDialog(context, QStringLiteral("features/support/UpdateDetailsDialog.qml"),
                      std::make_unique<UpdateDetailsController>(update), "the update details");
    } catch (const std::exception &error) {
        qCWarning(lcUpdateScreens) << "the update details could not open:" << error.what();
    }
}

// The store is opened whatever `context` is; the item only decides whether the notice follows.
// Both outcomes get the same advice, shown for 8000 ms.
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
    // The store goes first even when the caller asked for a download, so the update's link is not
    // used on a store install.
    if (installedFromStore()) {
        auto opening = openStoreForUpdate(context);
        co_await opening;
        co_return;
    }
    // Stays false when there is no link, so a missing link and a browser that did not open end the
    // same way below.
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
        // QCoro tasks start at once and run on after the returned Task is dropped, so nothing here
        // waits for the store or the download. Both coroutines take their arguments by value,
        // which lets them outlive this call.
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
