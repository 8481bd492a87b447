/*
 * Makes the sheet, suspends until it ends, then turns its "outcome" property into the answer,
 * where a value that is no boolean gives none.
 */
#include "features/expenses/record_spend_sheet.h"

#include "screen_kit/qml_module.h"
#include "screen_kit/sheet_end.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QCoro::Task<std::optional<bool>> openRecordSpendSheet(QQuickItem *context) {
    QPointer<QObject> sheet = makeSheet(context, QStringLiteral("features/expenses/RecordSpendSheet.qml"), {},
                                        "record-expense sheet");
    if (!sheet) co_return std::nullopt;
    co_await openUntilEnded(sheet);
    // The sheet may be destroyed during the wait, so the pointer is tested again.
    if (!sheet) co_return std::nullopt;
    const QVariant outcome = sheet->property("outcome");
    sheet->deleteLater();
    if (outcome.typeId() != QMetaType::Bool) co_return std::nullopt;
    co_return outcome.toBool();
}
