/*
 * Runs a page from loading to deletion in one coroutine: load and check the component, make the
 * controller, create the page with its initial properties, then wait in openUntilEnded. `context`
 * and `what` are used before that wait alone, so neither has to outlive it.
 */
#include "screen_kit/qml_page.h"

#include "screen_kit/qml_module.h"
#include "screen_kit/sheet_end.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

namespace {
Q_LOGGING_CATEGORY(lcQmlPage, "tavrilo.app.page")
}

QCoro::Task<> showQmlPage(QQuickItem *context, QString file, const char *what,
                          std::function<std::unique_ptr<QObject>()> makeController) {
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow *window = context ? context->window() : nullptr;
    if (!engine || !window) co_return;
    QQmlComponent component(engine, qmlModuleUrl(file));
    // Qt 6.4 crashes when a component that did not load is asked to create with initial properties.
    if (!component.isReady()) {
        qCWarning(lcQmlPage) << what << "could not be made:" << component.errorString();
        co_return;
    }
    // Until the page exists the controller stays in the unique_ptr, so a failed creation below
    // deletes it.
    std::unique_ptr<QObject> controller = makeController ? makeController() : nullptr;
    QVariantMap properties{{QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}};
    if (controller) properties.insert(QStringLiteral("controller"), QVariant::fromValue(controller.get()));
    QObject *made = component.createWithInitialProperties(properties, qmlContext(context));
    if (!made) {
        qCWarning(lcQmlPage) << what << "could not be made:" << component.errorString();
        co_return;
    }
    // The page may be destroyed with its window during the wait; the pointer then reads null and
    // the deletion at the end is skipped.
    QPointer<QObject> page(made);
    page->setParent(window->contentItem());
    // The page owns its logic: closing it drops the logic and every late answer with it.
    if (controller) {
        QObject *logic = controller.release();
        logic->setParent(made);
        QQmlEngine::setObjectOwnership(logic, QQmlEngine::CppOwnership);
    }
    co_await openUntilEnded(made);
    if (page) page->deleteLater();
}
