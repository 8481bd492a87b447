#pragma once

// Whether what a screen shows can be seen: the part of an item left inside the window and inside
// every clipping ancestor (a scrolled list shows only its viewport), and the shown texts that are
// cut with an ellipsis or a line limit.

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
inline QStringList cutTexts(const QQuickWindow &window) {
    QStringList cut;
    collectCut(window.contentItem(), cut);
    return cut;
}

} // namespace in_view
