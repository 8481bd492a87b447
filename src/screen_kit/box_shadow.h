#pragma once

// The drop shadows of a rounded surface (`cardShadow`, `raisedShadow`), drawn into an image once
// per look (size, radius, shadows): each shadow is blurred once whatever the surface's size, and
// surfaces of one size share one image, so a board of cards paints no shadow of its own, and
// nothing is redone per frame. It works on every scene graph backend, the software one included,
// as it needs no shaders.
//
// The item must stand `extent` beyond the surface on every side:
//     BoxShadow { anchors.fill: surface; anchors.margins: -extent; radius: 14; shadows: ... }

#include <QImage>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class BoxShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList shadows READ shadows WRITE setShadows NOTIFY shadowsChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // How far beyond the surface the shadows reach.
    Q_PROPERTY(qreal extent READ extent NOTIFY shadowsChanged)
public:
    explicit BoxShadow(QQuickItem *parent = nullptr);

    QVariantList shadows() const { return m_shadows; }
    void setShadows(const QVariantList &shadows);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal extent() const { return m_extent; }

    // What the item shows at its size, on a screen of that pixel ratio; a null image when nothing
    // shows.
    QImage image(qreal devicePixelRatio = 1) const;

    // The blur sigma of a shadow's blur radius, as the design tool converts it.
    static qreal sigmaFor(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }
    // How many shadow images have been blurred since the program started; a shadow of a radius,
    // blur and colour already blurred is reused at any size.
    static int shadowsBlurred();

signals:
    void shadowsChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &next, const QRectF &before) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void lookChanged();

    QVariantList m_shadows;
    qreal m_radius = 0;
    qreal m_extent = 0;
    // The look has changed since the image shown was drawn.
    bool m_lookChanged = true;
};
