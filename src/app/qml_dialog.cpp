/*
 * Shows a QML dialog over the window of a given item, and tells which popup is in front and
 * whether another one holds the focus. A shown dialog is handed over to the window's content item
 * and its controller to the dialog, so that closing the dialog or losing the window frees both.
 * The lookups start from the window's overlay and trace its child items back to popups through
 * their QObject parents.
 */
#include "app/qml_dialog.h"

#include "app/qml_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
QQuickItem *qmlDialogOverlay(const QQuickWindow &window) {
    for (QQuickItem *child : window.contentItem()->childItems())
        if (child->inherits("QQuickOverlay")) return child;
    return nullptr;
}

// A popup's own item on the overlay, or its dimmer, stands for the popup.
QObject *qmlDialogShownBy(QQuickItem *item) {
    if (QObject *popup = popupOf(item)) return popup;
    for (QQuickItem *child : item->childItems())
        if (QObject *popup = popupOf(child)) return popup;
    return nullptr;
}
} // namespace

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

    // Up to here a throw frees popup and controller through their unique_ptrs. From here the
    // object tree owns them: the content item owns the dialog and the dialog owns the controller.
    QObject *dialog = popup.release();
    dialog->setParent(stage);
    QObject *logic = controller.release();
    logic->setParent(dialog);
    QQmlEngine::setObjectOwnership(logic, QQmlEngine::CppOwnership);
    // Connected before open(), so that a close during opening is not missed; the controller goes
    // with the dialog as its child.
    QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    QMetaObject::invokeMethod(dialog, "open");
    return dialog;
}

QObject *popupOf(const QObject *item) {
    for (const QObject *o = item; o; o = o->parent())
        if (o->inherits("QQuickPopup")) return const_cast<QObject *>(o);
    return nullptr;
}

QObject *frontModalPopup(const QQuickWindow &window) {
    QQuickItem *overlay = qmlDialogOverlay(window);
    if (!overlay) return nullptr;
    // The overlay paints its children by z, and in the order they came among equals.
    std::vector<QQuickItem *> shown;
    for (QQuickItem *child : overlay->childItems())
        if (child->isVisible()) shown.push_back(child);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    // Walked from the top down, so the first modal popup met is the frontmost; non-modal ones
    // above it are passed over.
    for (auto item = shown.rbegin(); item != shown.rend(); ++item) {
        QObject *popup = qmlDialogShownBy(*item);
        if (popup && popup->property("modal").toBool()) return popup;
    }
    return nullptr;
}

bool focusInOtherPopup(const QQuickWindow &window, const QObject *popup) {
    QQuickItem *overlay = qmlDialogOverlay(window);
    if (!overlay) return false;
    for (QQuickItem *focus = window.activeFocusItem(); focus; focus = focus->parentItem()) {
        if (focus == overlay) return true;
        // This ancestor of the focused item lies directly on the overlay and so identifies the
        // popup. With a null `popup`, focus anywhere on the overlay counts.
        if (focus->parentItem() == overlay) return !popup || qmlDialogShownBy(focus) != popup;
    }
    return false;
}
