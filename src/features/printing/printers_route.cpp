/*
 * Opens the printers screen as a page and the printer form as a sheet, each as a coroutine that
 * lasts until its window part is closed. The form's result leaves through a shared slot, filled by
 * the controller's close request and read once the sheet has ended.
 */
#include "features/printing/printers_route.h"

#include "screen_kit/qml_dialog.h"
#include "screen_kit/qml_page.h"
#include "screen_kit/sheet_end.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcPrintersRoute, "tavrilo.printing.screen")
}

QCoro::Task<> openPrinters(QQuickItem *context) {
    return showQmlPage(context, QStringLiteral("features/printing/PrintersRoute.qml"), "the printers screen");
}

QCoro::Task<std::optional<LocalPrinter>> openPrinterForm(QQuickItem *context, PrinterFormInputs inputs) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown() || !context || !context->window()) co_return std::nullopt;
    auto controller = std::make_unique<PrinterFormController>(std::move(inputs), *registry);
    // Taken before the sheet closes: the closed sheet deletes its controller.
    auto result = std::make_shared<std::optional<LocalPrinter>>();
    // The controller is moved into the dialog below, so this plain pointer is what the connection
    // uses. The lambda holds its own share of the result.
    PrinterFormController *form = controller.get();
    QObject::connect(form, &PrinterFormController::closeRequested, form,
                     [form, result] { *result = form->result(); });
    QObject *sheet = nullptr;
    try {
        sheet = openQmlDialog(context, QStringLiteral("features/printing/PrinterForm.qml"),
                              std::move(controller), "the printer form");
    } catch (const std::exception &error) {
        qCWarning(lcPrintersRoute) << "the printer form could not be opened:" << error.what();
        co_return std::nullopt;
    }
    SheetEnd end(sheet);
    // A sheet that has already ended sends no further signal, and waiting for one would never
    // finish.
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
    // Still none when the sheet closed without a close request from the form.
    co_return *result;
}

// The leading :: picks the free function; without it the method would call itself. Dropping the
// task does not stop the coroutine.
void PrintersScreens::openPrinters(QQuickItem *context) { auto showing = ::openPrinters(context); }
