#include "features/shifts/close_shift_sheet.h"

#include "app/qml_module.h"
#include "app/sheet_end.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QCoro::Task<> openCloseShiftSheet(QQuickItem *context) {
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) co_return;
    QQmlComponent component(engine, qmlModuleUrl(QStringLiteral("features/shifts/CloseShiftSheet.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())}},
        qmlContext(context));
    if (!made) {
        qWarning("the close-drawer sheet could not be made: %s", qPrintable(component.errorString()));
        co_return;
    }
    QPointer<QObject> sheet(made);
    sheet->setParent(context->window()->contentItem());
    co_await openUntilEnded(made);
    if (sheet) sheet->deleteLater();
}
