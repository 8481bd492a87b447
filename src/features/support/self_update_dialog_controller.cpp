/*
 * Runs one download-and-install attempt at a time and mirrors it into a State that is replaced
 * whole. run() starts the coroutine, which refuses while the cart has lines, reports the fraction
 * as it comes, then hands the file over; a failure ends as a sentence in the same State. The stop
 * token is shared with the download and has no way back, so close() and destruction end the
 * attempt under way and rule out another.
 */
#include "features/support/self_update_dialog_controller.h"

#include "core/registry.h"
#include "domain/cart_controller.h"
#include "screen_kit/qml_dialog.h"

#include <QLoggingCategory>
#include <QQuickItem>

#include <cmath>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcSelfUpdateDialog, "tavrilo.support.selfupdatedialog")
}

SelfUpdateDialogController::SelfUpdateDialogController(Registry &registry, AppUpdate update, QObject *parent)
    : QObject(parent), m_registry(&registry), m_update(std::move(update)) {}

SelfUpdateDialogController::~SelfUpdateDialogController() { m_stop.stop(); }

QString SelfUpdateDialogController::percent() const {
    // A fraction of 0.125 gives 12.5, which rounds to "13%".
    return QString::number(std::llround(progress() * 100)) + u'%';
}

void SelfUpdateDialogController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

void SelfUpdateDialogController::run() {
    // Two attempts at once would write the same part file.
    if (m_state.running || m_stop.isStopped()) return;
    auto running = runOnce();
}

void SelfUpdateDialogController::close() {
    m_stop.stop();
    emit closeRequested();
}

QCoro::Task<> SelfUpdateDialogController::runOnce() {
    QPointer self(this);
    if (!m_registry || m_registry->isTornDown()) co_return;
    if (!m_registry->read(cartProvider).cart().lines.empty()) {
        publish({.error = cartMessage});
        co_return;
    }
    publish({.progress = 0.0, .running = true});
    SelfUpdater &updater = m_registry->read(selfUpdaterProvider);
    try {
        auto downloading = updater.download(m_update, &m_stop, [self](double fraction) {
            if (!self) return;
            // Starts from the current state, so that only the fraction changes.
            State next = self->m_state;
            next.progress = fraction;
            self->publish(next);
        });
        const QString file = co_await downloading;
        // `self` comes first: once it is null, no member may be read.
        if (!self || m_stop.isStopped() || !m_registry || m_registry->isTornDown()) co_return;
        publish({.progress = m_state.progress, .installing = true, .running = true});
        const QString said = m_registry->read(selfUpdaterProvider).install(file);
        publish({.progress = 1.0, .done = said});
    } catch (const UpdateFailure &failure) {
        // A stopped download arrives here as a failure too, but its dialog is closing and needs no
        // sentence.
        if (!self || m_stop.isStopped()) co_return;
        // Fields left out fall back to their defaults, so `running` turns false and run() can
        // start again.
        publish({.error = failure.sentence()});
    } catch (const std::exception &error) {
        qCWarning(lcSelfUpdateDialog) << "the update could not be installed:" << error.what();
        if (!self || m_stop.isStopped()) co_return;
        publish({.error = SelfUpdater::installFailedMessage});
    }
}

void openSelfUpdateDialog(QQuickItem *context, const AppUpdate &update) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) return;
    auto controller = std::make_unique<SelfUpdateDialogController>(*registry, update);
    // The controller goes with the dialog, and a download still under way stops with it.
    openQmlDialog(context, QStringLiteral("features/support/SelfUpdateDialog.qml"), std::move(controller),
                  "the self-update dialog");
}
