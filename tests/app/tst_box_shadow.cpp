// The drop shadow under cards and tiles: a board of cards of one size blurs its shadow once, and
// the shadow each card paints is the one it would paint alone.

#include "screen_kit/box_shadow.h"
#include "screen_kit/theme/tavrilo_tokens.h"

#include <QImage>
#include <QTest>

namespace {
QVariantList shadowsOf(const QList<Shadow> &list) {
    QVariantList out;
    for (const Shadow &s : list)
        out.append(QVariant::fromValue(s));
    return out;
}

// What the item shows around `width` by `height` of surface.
QImage painted(BoxShadow &item, qreal width, qreal height) {
    item.setSize({width + 2 * item.extent(), height + 2 * item.extent()});
    return item.image();
}
} // namespace

class TestBoxShadow : public QObject {
    Q_OBJECT
private slots:
    void cardsOfOneSizeShareOneBlur_data() {
        QTest::addColumn<QVariantList>("shadows");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("card") << shadowsOf(TavriloTokens::light.cardShadow) << qreal(14);
        QTest::newRow("raised") << shadowsOf(TavriloTokens::light.raisedShadow) << qreal(20);
    }
    void cardsOfOneSizeShareOneBlur() {
        QFETCH(QVariantList, shadows);
        QFETCH(qreal, radius);
        const auto item = [&] {
            auto made = std::make_unique<BoxShadow>();
            made->setShadows(shadows);
            made->setRadius(radius);
            return made;
        };
        // An odd size no other test paints, so the count starts from no kept shadow.
        const qreal width = 301.5;
        const qreal height = 177;
        const int before = BoxShadow::shadowsBlurred();
        auto first = item();
        const QImage alone = painted(*first, width, height);
        QCOMPARE(BoxShadow::shadowsBlurred() - before, int(shadows.size()));

        // The other cards of the board: nothing blurred again, the same pixels.
        for (int card = 0; card < 3; ++card) {
            auto other = item();
            QCOMPARE(painted(*other, width, height), alone);
        }
        QCOMPARE(BoxShadow::shadowsBlurred() - before, int(shadows.size()));

        // A card of another height has its own shadow, the size of its own surface.
        auto taller = item();
        const QImage tall = painted(*taller, width, height + 40);
        QCOMPARE(BoxShadow::shadowsBlurred() - before, 2 * int(shadows.size()));
        QCOMPARE(tall.size(), alone.size() + QSize(0, 40));
        // Its top part is the same shadow as the shorter card's.
        QCOMPARE(tall.copy(0, 0, alone.width(), alone.height() / 2),
                 alone.copy(0, 0, alone.width(), alone.height() / 2));
        // Faint at the edge of its reach, strongest under the surface.
        const QPoint middle(tall.width() / 2, tall.height() / 2);
        QCOMPARE(qAlpha(tall.pixel(0, 0)), 0);
        QVERIFY(qAlpha(tall.pixel(middle)) > qAlpha(tall.pixel(middle.x(), 1)));
    }
};

QTEST_MAIN(TestBoxShadow)
#include "tst_box_shadow.moc"
