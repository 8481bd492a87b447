#include "screen_kit/qml_dialog.h"

#include "screen_kit/qml_module.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>
#include <set>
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

// Qt 6.4's overlay drops a wheel turned over a modal popup that stands on another modal popup
// (the printer form over the printers page over the pay sheet): it asks the lower popup first,
// which refuses everything outside itself. Filtering the window ahead of the overlay, this hands
// such a wheel to the front popup's items under the pointer, innermost first, as Qt hands it when
// only one modal popup is shown.
class StackedPopupWheel : public QObject {
public:
    explicit StackedPopupWheel(QQuickWindow *window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_window || event->type() != QEvent::Wheel) return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        QQuickItem *front = frontItem();
        if (!front) return false;
        if (!front->contains(front->mapFromScene(wheel->position()))) return false;
        std::vector<QQuickItem *> under{front};
        while (QQuickItem *child = topChildAt(under.back(), wheel->position()))
            under.push_back(child);
        for (auto item = under.rbegin(); item != under.rend(); ++item) {
            if (!(*item)->isEnabled()) continue;
            QWheelEvent local((*item)->mapFromScene(wheel->position()), wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                              wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
            local.setTimestamp(wheel->timestamp());
            local.setAccepted(false);
            QCoreApplication::sendEvent(*item, &local);
            if (local.isAccepted()) return true;
        }
        return false;
    }

private:
    // The child of `item` drawn on top at the scene point `at`.
    static QQuickItem *topChildAt(QQuickItem *item, QPointF at) {
        QList<QQuickItem *> children = item->childItems();
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            if ((*child)->isVisible() && (*child)->contains((*child)->mapFromScene(at))) return *child;
        return nullptr;
    }

    // The item of the front modal popup while another modal popup is shown under it; else none,
    // and Qt delivers the wheel itself.
    QQuickItem *frontItem() const {
        QObject *front = frontModalPopup(*m_window);
        QQuickItem *overlay = front ? qmlDialogOverlay(*m_window) : nullptr;
        if (!overlay) return nullptr;
        std::set<QObject *> modal;
        for (QQuickItem *child : overlay->childItems())
            if (QObject *popup = child->isVisible() ? qmlDialogShownBy(child) : nullptr;
                popup && popup->property("modal").toBool())
                modal.insert(popup);
        if (modal.size() < 2) return nullptr;
        auto *content = front->property("contentItem").value<QQuickItem *>();
        return content ? content->parentItem() : nullptr;
    }

    QQuickWindow *m_window;
};

void handStackedPopupWheels(QQuickWindow &window) {
    static const char *const installed = "tavriloStackedPopupWheel";
    if (window.property(installed).toBool()) return;
    window.setProperty(installed, true);
    window.installEventFilter(new StackedPopupWheel(&window));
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

    QObject *dialog = popup.release();
    dialog->setParent(stage);
    QObject *logic = controller.release();
    logic->setParent(dialog);
    QQmlEngine::setObjectOwnership(logic, QQmlEngine::CppOwnership);
    QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    // After the popup made the window's overlay, so this filter runs ahead of the overlay's.
    handStackedPopupWheels(*window);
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
        if (focus->parentItem() == overlay) return !popup || qmlDialogShownBy(focus) != popup;
    }
    return false;
}
