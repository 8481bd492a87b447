/*
 * Makes a sheet and turns its two possible endings, closing and destruction, into one awaitable
 * signal. openUntilEnded connects its SheetEnd before opening the sheet, so an early end is still
 * seen.
 */
#include "screen_kit/sheet_end.h"

#include "screen_kit/qml_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

SheetEnd::SheetEnd(QObject *sheet) {
    connect(sheet, SIGNAL(closed()), this, SLOT(finish()));
    connect(sheet, &QObject::destroyed, this, &SheetEnd::finish);
}

void SheetEnd::finish() {
    if (m_ended) return;
    m_ended = true;
    emit done();
}

QCoro::Task<> openUntilEnded(QObject *sheet) {
    SheetEnd end(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    // A sheet that ended during open() has already emitted done(); waiting for it now would never
    // finish.
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
}

QObject *makeSheet(QQuickItem *context, const QString &file, QVariantMap properties, const char *what) {
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) return nullptr;
    QQuickItem *content = context->window()->contentItem();
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(content));
    QQmlComponent component(engine, qmlModuleUrl(file));
    QObject *made = component.createWithInitialProperties(properties, qmlContext(context));
    if (!made) {
        qWarning("the %s could not be made: %s", what, qPrintable(component.errorString()));
        return nullptr;
    }
    // The "parent" property places the sheet visually; this QObject parent is what deletes it with
    // the window's content.
    made->setParent(content);
    return made;
}
