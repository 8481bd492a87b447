#include "features/shifts/open_shift_sheet.h"

#include "app/app_state.h"
#include "app/qml_module.h"
#include "app/registry.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

namespace {
// Turns the sheet's end, whichever comes first (closed, or taken away with its window), into one
// signal to await.
class SheetEnd : public QObject {
    Q_OBJECT
public:
    explicit SheetEnd(QObject *sheet) {
        connect(sheet, SIGNAL(closed()), this, SLOT(finish()));
        connect(sheet, &QObject::destroyed, this, &SheetEnd::finish);
    }
    bool ended = false;

signals:
    void done();

private slots:
    void finish() {
        if (ended) return;
        ended = true;
        emit done();
    }
};
} // namespace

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
    SheetEnd end(made);
    QMetaObject::invokeMethod(made, "open");
    if (!end.ended) co_await qCoro(&end, &SheetEnd::done);
    if (sheet) sheet->deleteLater();
}

void ShiftSheets::openOpenShiftSheet(QQuickItem *context) { auto showing = ::openOpenShiftSheet(context); }

#include "open_shift_sheet.moc"
