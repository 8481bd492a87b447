/*
 * Shows the open-drawer sheet and waits until it ends. drawerReadyOver wraps it with a check of
 * whether the till can sell, before and after, so its answer comes from the till's state and not
 * from how the sheet was closed.
 */
#include "features/shifts/open_shift_sheet.h"

#include "core/app_state.h"
#include "core/registry.h"
#include "features/shifts/current_shift.h"
#include "screen_kit/qml_module.h"
#include "screen_kit/sheet_end.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QCoro::Task<> openOpenShiftSheet(QQuickItem *context) {
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) co_return;
    Registry *registry = Registry::currentOrNull();
    const std::optional<QString> cashier =
        registry && !registry->isTornDown() ? registry->read(cashierNameProvider) : std::nullopt;

    QPointer<QObject> sheet =
        makeSheet(context, QStringLiteral("features/shifts/OpenShiftSheet.qml"),
                  {{QStringLiteral("cashierName"), cashier.value_or(QString())}}, "open-drawer sheet");
    // A sheet that could not be made ends the wait at once.
    if (!sheet) co_return;
    co_await openUntilEnded(sheet);
    if (sheet) sheet->deleteLater();
}

QCoro::Task<bool> drawerReadyOver(QQuickItem *context) {
    // Held weakly because the registry may go while the sheet is up; it is tested again before the
    // second read.
    QPointer<Registry> registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) co_return false;
    if (registry->read(canSellProvider).value()) co_return true;
    co_await openOpenShiftSheet(context);
    co_return registry && !registry->isTornDown() && registry->read(canSellProvider).value();
}
