#pragma once

// A stroked outline given as SVG path data ("M19 12H5 M12 19l-7-7 7-7"): the kit's line icons,
// the spinner's arc and the dashed outline. It is drawn into an image only when its look (path,
// colour, stroke, size) is one not drawn before: a screen shows the same few icons many times
// over, so each look is drawn once and its image shared, and an icon costs no painting of its
// own. It is clipped like any other item on every scene graph backend.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

class StrokePath : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    // The side of the square grid the path is drawn on, scaled to the item; 0 draws it 1:1.
    Q_PROPERTY(qreal gridSize READ gridSize WRITE setGridSize NOTIFY changed)
    // Dash and gap lengths in units of the stroke width; empty for a solid stroke.
    Q_PROPERTY(QVector<qreal> dashPattern READ dashPattern WRITE setDashPattern NOTIFY changed)
    // Fills the closed parts of the path in the stroke's colour as well: the solid form of an icon.
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY changed)
public:
    explicit StrokePath(QQuickItem *parent = nullptr);

    QString path() const { return m_pathText; }
    void setPath(const QString &path);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    qreal gridSize() const { return m_gridSize; }
    void setGridSize(qreal size);
    QVector<qreal> dashPattern() const { return m_dashPattern; }
    void setDashPattern(const QVector<qreal> &pattern);
    bool filled() const { return m_filled; }
    void setFilled(bool filled);

    // What the item shows at its size, on a screen of that pixel ratio: transparent but for the
    // path; a null image when nothing shows.
    QImage image(qreal devicePixelRatio = 1) const;
    // How many looks have been drawn since the program started; a look drawn before is shared.
    static int looksDrawn();

    // SVG path data (M, L, H, V, C, A, Z and their relative forms) as a painter path; what
    // cannot be read ends the path there.
    static QPainterPath parse(const QString &data);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &next, const QRectF &before) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void changedNow();

    QString m_pathText;
    QColor m_color = Qt::transparent;
    qreal m_strokeWidth = 2;
    qreal m_gridSize = 24;
    QVector<qreal> m_dashPattern;
    bool m_filled = false;
    // The look has changed since the image shown was drawn.
    bool m_lookChanged = true;
};
