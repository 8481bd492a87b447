#include "features/shifts/open_shift_sheet.h"

#include "app/app_state.h"
#include "app/qml_module.h"
#include "app/registry.h"
#include "app/sheet_end.h"
#include "features/shifts/close_shift_sheet.h"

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

    QQmlComponent component(engine, qmlModuleUrl(QStringLiteral("features/shifts/OpenShiftSheet.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("cashierName"), cashier.value_or(QString())},
         {QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())}},
        qmlContext(context));
    if (!made) {
        qWarning("the open-drawer sheet could not be made: %s", qPrintable(component.errorString()));
        co_return;
    }
    QPointer<QObject> sheet(made);
    sheet->setParent(context->window()->contentItem());
    co_await openUntilEnded(made);
    if (sheet) sheet->deleteLater();
}

void ShiftSheets::openOpenShiftSheet(QQuickItem *context) { auto showing = ::openOpenShiftSheet(context); }

void ShiftSheets::openCloseShiftSheet(QQuickItem *context) { auto showing = ::openCloseShiftSheet(context); }
