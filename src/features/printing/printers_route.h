#pragma once

// The ways into the printers screen and the printer form. The navigation rail and the till's top
// bar push the screen onto the till's own navigator; the pay sheet's paid view opens it as a whole
// page over the window through the `PrintersScreens` singleton.

#include "features/printing/printer_form_controller.h"

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// Shows the printers screen over the window of `context`; completes when it is closed.
QCoro::Task<> openPrinters(QQuickItem *context);

// Shows the printer form as a sheet over the window of `context`; completes with the printer
// "Save printer" made, or with none when the sheet was closed another way.
QCoro::Task<std::optional<LocalPrinter>> openPrinterForm(QQuickItem *context, PrinterFormInputs inputs);

class PrintersScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Started and not awaited; the page closes itself.
    Q_INVOKABLE void openPrinters(QQuickItem *context);
};
