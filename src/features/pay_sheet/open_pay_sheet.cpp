/*
 * Takes the till from a drawer check through building the sheet's controller to the sheet's close,
 * in one coroutine. Failures while building or showing it are logged and end the coroutine
 * normally, so a caller cannot tell them from a closed sheet.
 */
#include "features/pay_sheet/open_pay_sheet.h"

#include "core/registry.h"
#include "domain/menu_bundle.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "features/pay_sheet/pay_sheet_display.h"
#include "features/shifts/open_shift_sheet.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

namespace {
Q_LOGGING_CATEGORY(lcOpenPaySheet, "tavrilo.paysheet")
}

QCoro::Task<void> openPaySheet(QQuickItem *context, std::shared_ptr<const Menu> menu,
                               std::optional<QString> cashierName) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown() || !context || !context->window()) co_return;
    // Waiting for the drawer can outlive both objects; these pointers turn null if either is
    // destroyed, and are tested before the raw ones are used again.
    QPointer<QQuickItem> over(context);
    QPointer<Registry> held(registry);
    if (!co_await drawerReadyOver(context) || !over || !held || held->isTornDown()) co_return;
    QObject *sheet = nullptr;
    try {
        // Read after the drawer wait, so the fallback is the menu current at opening.
        if (!menu) menu = registry->read(menuProvider).value();
        auto display = std::make_shared<CustomerPayDisplay>(*registry, menu);
        auto controller = std::make_unique<PaySheetController>(
            *registry, PaySheetParts{.menu = menu,
                                     .cashierName = std::move(cashierName),
                                     .display = display,
                                     .holdOffline = holdOnTill(*registry)});
        // Must precede the move below, which empties `controller`.
        controller->setDialogHost(context);
        sheet = showQmlDialog(context, QStringLiteral("features/pay_sheet/PaySheet.qml"),
                              std::move(controller), "the pay sheet");
    } catch (const std::exception &error) {
        qCWarning(lcOpenPaySheet) << "the pay sheet could not be opened:" << error.what();
        co_return;
    }
    SheetEnd end(sheet);
    // A signal emitted before the await is missed, so awaiting an already ended sheet could
    // suspend forever.
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
}
