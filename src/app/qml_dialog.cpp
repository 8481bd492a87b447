#include "app/qml_dialog.h"

#include "app/qml_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <stdexcept>
#include <string>

QObject *showQmlDialog(QQuickItem *context, const QString &file, std::unique_ptr<QObject> controller,
                       const char *what) {
    QQuickWindow *window = context ? context->window() : nullptr;
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!window || !engine)
        throw std::invalid_argument(std::string(what) + " needs an item of a QML scene shown in a window");

    QQmlComponent component(engine, qmlModuleUrl(file));
    // Qt 6.4 crashes when a component that did not load is asked to create with initial properties.
    if (!component.isReady()) throw std::runtime_error(component.errorString().toStdString());
    QQuickItem *stage = window->contentItem();
    std::unique_ptr<QObject> popup(component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(controller.get())},
         {QStringLiteral("parent"), QVariant::fromValue(stage)}}));
    if (!popup) throw std::runtime_error(component.errorString().toStdString());

    QObject *dialog = popup.release();
    dialog->setParent(stage);
    QObject *logic = controller.release();
    logic->setParent(dialog);
    QQmlEngine::setObjectOwnership(logic, QQmlEngine::CppOwnership);
    QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    QMetaObject::invokeMethod(dialog, "open");
    return dialog;
}
