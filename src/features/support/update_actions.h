#pragma once

// What the update screens offer, and the ways of getting a new build: the in-app download, the
// store (none on this platform), the browser, or the details with the link to copy. The banner,
// the required screen, the details dialog and the support screen's update row share them.

#include "features/support/app_update.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QQuickItem;

// The one action an update gets, by the first rule that holds.
enum class UpdateAction { updateNow, store, how, download };

UpdateAction updateActionFor(const AppUpdate &update, bool canInstall, bool fromStore);
QString updateActionLabel(UpdateAction action);

// Each opens over the window of `context`; a notice or dialog due after a wait is skipped once
// `context` has gone.
void showSelfUpdate(QQuickItem *context, const AppUpdate &update);
void showUpdateDetails(QQuickItem *context, const AppUpdate &update);
// Where no browser opens, the details dialog offers the link to copy; from inside that dialog a
// notice points at its copy button instead of opening it again.
QCoro::Task<> downloadUpdate(QPointer<QQuickItem> context, AppUpdate update, bool fromDetails = false);
QCoro::Task<> openStoreForUpdate(QPointer<QQuickItem> context);
// Runs `action` for `update`.
void runUpdateAction(QQuickItem *context, UpdateAction action, const AppUpdate &update);

// Puts the link on the clipboard and says so.
void copyUpdateLink(const QString &url);
