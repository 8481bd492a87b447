#pragma once

// Whether what a screen shows can be seen: the part of an item left inside the window and inside
// every clipping ancestor (a scrolled list shows only its viewport), and the shown texts that are
// cut with an ellipsis or a line limit or that run past the control holding them.

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>

namespace in_view {

// The item's rectangle in the window.
inline QRectF rectOf(const QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); }

// What of the item the window and its clipping ancestors leave to be seen, in window terms.
inline QRectF seenPart(const QQuickItem *item) {
    QRectF seen = rectOf(item).intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip()) seen = seen.intersected(rectOf(p));
    return seen;
}

// True when every pixel of a shown item can be seen (to a pixel's rounding).
inline bool whole(const QQuickItem *item) {
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0) return false;
    const QRectF all = rectOf(item);
    const QRectF seen = seenPart(item);
    return seen.width() >= all.width() - 0.5 && seen.height() >= all.height() - 0.5;
}

// "name: text" of every shown text at or below `from` that is cut (elided, or past its line limit).
inline void collectCut(const QQuickItem *from, QStringList &into) {
    if (!from->isVisible() || from->opacity() <= 0) return;
    if (from->inherits("QQuickText") && from->property("truncated").toBool())
        into.append(from->objectName() + QStringLiteral(": ") + from->property("text").toString());
    for (const QQuickItem *child : from->childItems())
        collectCut(child, into);
}
// A control: one of Qt Quick's, or an item of plain parts that clicks (a light button of a board).
inline bool isControl(const QQuickItem *item) {
    return item->inherits("QQuickControl") || item->metaObject()->indexOfSignal("clicked()") >= 0;
}

// "name: text" of every shown text at or below `from` whose words run past the control holding it
// (a button, a tile, a field) rather than being cut or wrapped.
inline void collectSpilt(const QQuickItem *from, const QQuickItem *control, QStringList &into) {
    if (!from->isVisible() || from->opacity() <= 0) return;
    // A sheet or a list holds more than it shows: only the controls within them bound words.
    if (from->inherits("QQuickPopupItem") || from->inherits("QQuickFlickable"))
        control = nullptr;
    else if (isControl(from))
        control = from;
    if (control && from->inherits("QQuickText") && !from->property("text").toString().isEmpty()) {
        const QRectF words = from->mapRectToScene(
            QRectF(0, 0, from->property("contentWidth").toReal(), from->property("contentHeight").toReal()));
        const QRectF bounds = rectOf(control).adjusted(-0.5, -0.5, 0.5, 0.5);
        if (!bounds.contains(words))
            into.append(from->objectName() + QStringLiteral(": ") + from->property("text").toString());
    }
    for (const QQuickItem *child : from->childItems())
        collectSpilt(child, control, into);
}

// Every shown text that is cut or runs past its control.
inline QStringList cutTexts(const QQuickWindow &window) {
    QStringList cut;
    collectCut(window.contentItem(), cut);
    collectSpilt(window.contentItem(), nullptr, cut);
    return cut;
}

} // namespace in_view
