#include "features/expenses/record_spend_sheet.h"

#include "app/qml_module.h"
#include "app/sheet_end.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QCoro::Task<std::optional<bool>> openRecordSpendSheet(QQuickItem *context) {
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) co_return std::nullopt;
    QQmlComponent component(engine, qmlModuleUrl(QStringLiteral("features/expenses/RecordSpendSheet.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())}},
        qmlContext(context));
    if (!made) {
        qWarning("the record-expense sheet could not be made: %s", qPrintable(component.errorString()));
        co_return std::nullopt;
    }
    QPointer<QObject> sheet(made);
    sheet->setParent(context->window()->contentItem());
    co_await openUntilEnded(made);
    if (!sheet) co_return std::nullopt;
    const QVariant outcome = sheet->property("outcome");
    sheet->deleteLater();
    if (outcome.typeId() != QMetaType::Bool) co_return std::nullopt;
    co_return outcome.toBool();
}
