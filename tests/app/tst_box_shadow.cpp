// The drop shadow under cards and tiles: a board of cards of any sizes blurs each shadow once, and
// the shadow each card paints is the one it would paint alone.

#include "screen_kit/box_shadow.h"
#include "screen_kit/theme/tavrilo_tokens.h"

#include <QImage>
#include <QTest>

#include <array>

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
    void cardsOfEverySizeShareOneBlur_data() {
        QTest::addColumn<QVariantList>("shadows");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("card") << shadowsOf(TavriloTokens::light.cardShadow) << qreal(14);
        QTest::newRow("raised") << shadowsOf(TavriloTokens::light.raisedShadow) << qreal(20);
    }
    void cardsOfEverySizeShareOneBlur() {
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

        // Cards of other heights and widths, as a board's lanes hold: nothing blurred again, the
        // shadow the size of each one's own surface, its corners those of the first card's.
        const QSize corner(alone.width() / 2, alone.height() / 2);
        const auto cornersOf = [&](const QImage &image) {
            return std::array{
                image.copy(QRect(QPoint(0, 0), corner)),
                image.copy(QRect(QPoint(image.width() - corner.width(), 0), corner)),
                image.copy(QRect(QPoint(0, image.height() - corner.height()), corner)),
                image.copy(
                    QRect(QPoint(image.width() - corner.width(), image.height() - corner.height()), corner))};
        };
        QImage tall;
        for (const QSizeF grown : {QSizeF(0, 40), QSizeF(0, 333), QSizeF(120, 1), QSizeF(700, 900)}) {
            auto other = item();
            const QImage image = painted(*other, width + grown.width(), height + grown.height());
            QCOMPARE(image.size(), alone.size() + grown.toSize());
            QCOMPARE(cornersOf(image), cornersOf(alone));
            if (grown == QSizeF(0, 40)) tall = image;
        }
        QCOMPARE(BoxShadow::shadowsBlurred() - before, int(shadows.size()));
        // Faint at the edge of its reach, strongest under the surface.
        const QPoint middle(tall.width() / 2, tall.height() / 2);
        QCOMPARE(qAlpha(tall.pixel(0, 0)), 0);
        QVERIFY(qAlpha(tall.pixel(middle)) > qAlpha(tall.pixel(middle.x(), 1)));
    }
};

QTEST_MAIN(TestBoxShadow)
#include "tst_box_shadow.moc"
