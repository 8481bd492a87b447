/*
 * Opens the sale-details sheet on the window of the given item and finishes when the sheet ends.
 * With no live registry or no window it finishes at once.
 */
#include "features/cart/open_sale_details.h"

#include "features/cart/sale_details_controller.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

namespace {
Q_LOGGING_CATEGORY(lcOpenSaleDetails, "tavrilo.saledetails.open")
}

QCoro::Task<> openSaleDetails(QQuickItem *context) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown() || !context || !context->window()) co_return;
    QObject *sheet = nullptr;
    try {
        sheet = openQmlDialog(context, QStringLiteral("features/cart/SaleDetailsSheet.qml"),
                              std::make_unique<SaleDetailsController>(*registry), "the sale-details sheet");
    } catch (const std::exception &error) {
        // The exception stops here, so callers cannot tell a failed opening from a closed sheet
        // except by the log.
        qCWarning(lcOpenSaleDetails) << "the sale-details sheet could not be opened:" << error.what();
        co_return;
    }
    SheetEnd end(sheet);
    // Checked first, because the end signal of an already closed sheet would be missed.
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
}
