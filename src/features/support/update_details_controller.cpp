/*
 * Answers the details dialog from the one update it was made with and hands its buttons on to the
 * shared update actions.
 */
#include "features/support/update_details_controller.h"

#include "features/support/update_actions.h"
#include "platform/platform_links.h"

UpdateDetailsController::UpdateDetailsController(AppUpdate update, QObject *parent)
    : QObject(parent), m_update(std::move(update)) {}

QString UpdateDetailsController::title() const { return QStringLiteral("Tavrilo ") + m_update.label(); }

QString UpdateDetailsController::text() const {
    // Only absent notes get the standard sentence; notes that are present but empty are shown
    // empty.
    return m_update.notes.value_or(QStringLiteral("A newer build of the till app is available."));
}

bool UpdateDetailsController::fromStore() const { return installedFromStore(); }

void UpdateDetailsController::download(QQuickItem *context) { downloadUpdate(context, m_update, true); }

void UpdateDetailsController::openStore(QQuickItem *context) { openStoreForUpdate(context); }

void UpdateDetailsController::copyLink() {
    // Without a link the clipboard stays as it is and no notice appears.
    if (m_update.url) copyUpdateLink(*m_update.url);
}
