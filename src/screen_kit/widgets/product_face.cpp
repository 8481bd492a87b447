/*
 * Reduces a product's name to one or two capital letters and its make-up to a single tag, by plain
 * functions that keep no state.
 */
#include "screen_kit/widgets/product_face.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {
QString firstGrapheme(const QString &word) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    // toNextBoundary() gives -1 when there is no further boundary, as in an empty word, and the
    // word is then returned whole.
    return end > 0 ? word.left(end) : word;
}
} // namespace

QString initialsOf(const QString &name) {
    const QStringList words =
        name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("?");
    QString initials = firstGrapheme(words.at(0));
    if (words.size() > 1) initials += firstGrapheme(words.at(1));
    return initials.toUpper();
}

ProductTag productTagOf(const Product &product) {
    if (product.isDeal()) return ProductTag::deal;
    if (product.variants.size() >= 2 || !product.modifierGroups.empty()) return ProductTag::options;
    return ProductTag::none;
}
