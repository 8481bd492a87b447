#pragma once

// The drop shadows of a rounded surface (`cardShadow`, `raisedShadow`), painted once per size or
// shadow change into a cached texture; nothing is redone per frame, and surfaces of one size share
// one blurred shadow. It works on every scene
// graph backend, the software one included, as it needs no shaders.
//
// The item must stand `extent` beyond the surface on every side:
//     BoxShadow { anchors.fill: surface; anchors.margins: -extent; radius: 14; shadows: ... }

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class BoxShadow : public QQuickPaintedItem {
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

    void paint(QPainter *painter) override;

    // The blur sigma of a shadow's blur radius, as the design tool converts it.
    static qreal sigmaFor(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }
    // How many shadow images have been blurred since the program started; a shadow of a size,
    // radius and colour already blurred is reused.
    static int shadowsBlurred();

signals:
    void shadowsChanged();
    void radiusChanged();

private:
    QVariantList m_shadows;
    qreal m_radius = 0;
    qreal m_extent = 0;
};
