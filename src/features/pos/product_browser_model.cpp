/*
 * Serves products to a view as a flat list and works out the costlier texts (initials, tag, closed
 * reason) on first read, keeping them in the row. New products rebuild the rows and so drop those
 * texts, while the closed-reason rule stays. A new rule recomputes only reasons already read and
 * signals only the rows whose text changed.
 */
#include "features/pos/product_browser_model.h"

#include "features/pos/product_face.h"

namespace {
QString tagWord(ProductTag tag) {
    switch (tag) {
    case ProductTag::deal:
        return QStringLiteral("deal");
    case ProductTag::options:
        return QStringLiteral("options");
    case ProductTag::none:
        break;
    }
    return {};
}
} // namespace

ProductBrowserModel::ProductBrowserModel(QObject *parent) : QAbstractListModel(parent) {}

// Null products are left out, which is why data and setClosedReasons may dereference a row's
// product unchecked.
void ProductBrowserModel::setProducts(std::vector<std::shared_ptr<const Product>> products) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(products.size());
    for (auto &product : products)
        if (product) m_rows.push_back(Row{.product = std::move(product)});
    endResetModel();
}

void ProductBrowserModel::setClosedReasons(ClosedReasonRule rule) {
    m_rule = std::move(rule);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // A row not read yet takes the new rule when it is.
        if (!m_rows[i].closedReason) continue;
        QString reason = reasonFor(*m_rows[i].product);
        if (reason == *m_rows[i].closedReason) continue;
        // Stored before the signal, so a view that reads the row in answer gets the new text.
        m_rows[i].closedReason = std::move(reason);
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, {ClosedReasonRole});
    }
}

void ProductBrowserModel::followClosedReasons(DerivedValue<ClosedReasons> &reasons) {
    // Only one source is followed at a time; without this the former one would go on replacing the
    // rule.
    disconnect(m_following);
    QPointer<DerivedValue<ClosedReasons>> source(&reasons);
    const auto take = [this, source] {
        if (!source) return;
        // The rule is copied into the lambda, so it keeps working after the source is gone.
        setClosedReasons([rule = source->value()](const Product &product) { return rule(product); });
    };
    m_following = connect(&reasons, &DerivedValueBase::changed, this, take);
    // The signal tells only of later changes, so the present rule is taken at once.
    take();
}

// Empty text stands for no reason, also when no rule is set. The row still stores it, so an empty
// reason counts as read.
QString ProductBrowserModel::reasonFor(const Product &product) const {
    if (!m_rule) return {};
    return m_rule(product).value_or(QString());
}

// A list has no children, so a valid parent gives 0 rows.
int ProductBrowserModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProductBrowserModel::data(const QModelIndex &index, int role) const {
    // Guards the row access below against invalid or out-of-range indexes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row &row = m_rows[std::size_t(index.row())];
    const Product &product = *row.product;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return product.name;
    case ProductRole:
        return QVariant::fromValue(ProductRef{row.product});
    case ImageUrlRole:
        return product.imageUrl.value_or(QString());
    case InitialsRole:
        if (!row.initials) row.initials = initialsOf(product.name);
        return *row.initials;
    case ShowsPriceRole:
        return product.showsPrice();
    case PriceRole:
        return product.priceFrom();
    case TagRole:
        if (!row.tag) row.tag = tagWord(productTagOf(product));
        return *row.tag;
    case ClosedReasonRole:
        // Worked out on first read with the rule of that moment; setClosedReasons keeps it current
        // from then on.
        if (!row.closedReason) row.closedReason = reasonFor(product);
        return *row.closedReason;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProductBrowserModel::roleNames() const {
    return {{ProductRole, "product"},
            {NameRole, "name"},
            {ImageUrlRole, "imageUrl"},
            {InitialsRole, "initials"},
            {ShowsPriceRole, "showsPrice"},
            {PriceRole, "price"},
            {TagRole, "tag"},
            {ClosedReasonRole, "closedReason"}};
}
