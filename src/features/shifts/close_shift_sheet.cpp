/*
 * Creates the close-drawer sheet, waits until it has ended and then disposes of it.
 */
#include "features/shifts/close_shift_sheet.h"

#include "screen_kit/qml_module.h"
#include "screen_kit/sheet_end.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QCoro::Task<> openCloseShiftSheet(QQuickItem *context) {
    // Held weakly because the sheet may be destroyed while it is open, hence the second test
    // before deleting.
    QPointer<QObject> sheet =
        makeSheet(context, QStringLiteral("features/shifts/CloseShiftSheet.qml"), {}, "close-drawer sheet");
    if (!sheet) co_return;
    co_await openUntilEnded(sheet);
    if (sheet) sheet->deleteLater();
}
