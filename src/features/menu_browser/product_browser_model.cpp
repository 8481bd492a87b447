#include "features/menu_browser/product_browser_model.h"

#include "screen_kit/widgets/product_face.h"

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

void ProductBrowserModel::setProducts(std::shared_ptr<const void> owner,
                                      std::vector<const Product *> products) {
    beginResetModel();
    m_owner = std::move(owner);
    m_rows = std::move(products);
    std::erase(m_rows, nullptr);
    m_faces.clear();
    endResetModel();
}

void ProductBrowserModel::setProducts(std::vector<std::shared_ptr<const Product>> products) {
    std::vector<const Product *> rows;
    rows.reserve(products.size());
    for (const auto &product : products)
        rows.push_back(product.get());
    setProducts(std::make_shared<const std::vector<std::shared_ptr<const Product>>>(std::move(products)),
                std::move(rows));
}

void ProductBrowserModel::setClosedReasons(ClosedReasonRule rule) {
    m_rule = std::move(rule);
    for (auto &[row, face] : m_faces) {
        // A row not read yet takes the new rule when it is.
        if (!face.closedReason) continue;
        QString reason = reasonFor(*m_rows[row]);
        if (reason == *face.closedReason) continue;
        face.closedReason = std::move(reason);
        const QModelIndex at = index(int(row));
        emit dataChanged(at, at, {ClosedReasonRole});
    }
}

void ProductBrowserModel::followClosedReasons(DerivedValue<ClosedReasons> &reasons) {
    disconnect(m_following);
    QPointer<DerivedValue<ClosedReasons>> source(&reasons);
    const auto take = [this, source] {
        if (!source) return;
        setClosedReasons([rule = source->value()](const Product &product) { return rule(product); });
    };
    m_following = connect(&reasons, &DerivedValueBase::changed, this, take);
    take();
}

QString ProductBrowserModel::reasonFor(const Product &product) const {
    if (!m_rule) return {};
    return m_rule(product).value_or(QString());
}

int ProductBrowserModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProductBrowserModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const std::size_t row = std::size_t(index.row());
    const Product &product = *m_rows[row];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return product.name;
    case ProductRole:
        return QVariant::fromValue(ProductRef{std::shared_ptr<const Product>(m_owner, &product)});
    case ImageUrlRole:
        return product.imageUrl.value_or(QString());
    case InitialsRole: {
        Face &face = m_faces[row];
        if (!face.initials) face.initials = initialsOf(product.name);
        return *face.initials;
    }
    case ShowsPriceRole:
        return product.showsPrice();
    case PriceRole:
        return product.priceFrom();
    case TagRole: {
        Face &face = m_faces[row];
        if (!face.tag) face.tag = tagWord(productTagOf(product));
        return *face.tag;
    }
    case ClosedReasonRole: {
        Face &face = m_faces[row];
        if (!face.closedReason) face.closedReason = reasonFor(product);
        return *face.closedReason;
    }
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
