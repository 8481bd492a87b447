// The kit's line icons and outlines: a look (path, colour, stroke, size) is drawn once and its
// image shared by every item that shows it; another look is drawn on its own.

#include "screen_kit/stroke_path.h"

#include <QImage>
#include <QTest>

#include <memory>

namespace {
// The "bike" icon, at sizes no other test draws, so the count starts from no kept look.
const QString bike =
    QStringLiteral("M8.5 16.5a3.5 3.5 0 1 1-7 0a3.5 3.5 0 1 1 7 0 M22.5 16.5a3.5 3.5 0 1 1-7 0"
                   "a3.5 3.5 0 1 1 7 0 M5 16.5l4-7h6l4 7 M9 9.5L7.5 6H5.5 M12 16.5l3-7");

std::unique_ptr<StrokePath> icon(qreal size, const QColor &color, qreal stroke = 2) {
    auto made = std::make_unique<StrokePath>();
    made->setPath(bike);
    made->setColor(color);
    made->setStrokeWidth(stroke);
    made->setSize({size, size});
    return made;
}
} // namespace

class TestStrokePath : public QObject {
    Q_OBJECT
private slots:
    void aLookIsDrawnOnce() {
        const int before = StrokePath::looksDrawn();
        const QImage alone = icon(23, Qt::blue)->image();
        QCOMPARE(alone.size(), QSize(23, 23));
        // Transparent at the corner, the colour along the path.
        QCOMPARE(qAlpha(alone.pixel(0, 0)), 0);
        bool inked = false;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                inked |= alone.pixel(x, y) == QColor(Qt::blue).rgba();
        QVERIFY(inked);

        // The other icons of that look: nothing drawn again, the same image.
        for (int shown = 0; shown < 3; ++shown) {
            const QImage same = icon(23, Qt::blue)->image();
            QCOMPARE(same.constBits(), alone.constBits());
        }
        QCOMPARE(StrokePath::looksDrawn() - before, 1);
    }

    void anotherLookIsDrawnOnItsOwn_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("stroke");
        QTest::newRow("another colour") << qreal(23) << QColor(Qt::red) << qreal(2);
        QTest::newRow("another size") << qreal(29) << QColor(Qt::blue) << qreal(2);
        QTest::newRow("another stroke") << qreal(23) << QColor(Qt::blue) << qreal(1.5);
    }
    void anotherLookIsDrawnOnItsOwn() {
        QFETCH(qreal, size);
        QFETCH(QColor, color);
        QFETCH(qreal, stroke);
        const QImage shown = icon(23, Qt::blue)->image();
        const int before = StrokePath::looksDrawn();
        const QImage other = icon(size, color, stroke)->image();
        QCOMPARE(StrokePath::looksDrawn() - before, 1);
        QCOMPARE(other.size(), QSize(int(size), int(size)));
        QVERIFY(other != shown);
    }

    // Nothing to draw without a path, a colour or a size.
    void nothingShowsWithoutALook() {
        auto unnamed = icon(23, Qt::blue);
        unnamed->setPath(QString());
        QVERIFY(unnamed->image().isNull());
        QVERIFY(icon(23, Qt::transparent)->image().isNull());
        QVERIFY(icon(0, Qt::blue)->image().isNull());
    }
};

QTEST_MAIN(TestStrokePath)
#include "tst_stroke_path.moc"
