/*
 * Serves a list of products to a grid view and moves from one menu to the next with as few changes
 * to the view as it can. The rows are bare pointers, so whoever sets them also hands over the
 * owner that keeps the products alive. Initials, tag and closed reason are worked out when first
 * read and kept in m_faces by row number, which is why a change of rows must clear or renumber
 * them. takeNewMenu() updates rows in place, removes and inserts some, or falls back to
 * setProducts(), which resets the model.
 */
#include "features/menu_browser/product_browser_model.h"

#include "screen_kit/widgets/product_face.h"

#include <unordered_map>
#include <utility>

namespace {
// Past this many places where rows leave or arrive, a newer menu is drawn afresh: the view takes
// each place in a pass over the tiles it holds, and a menu changed that much is a new grid anyway.
constexpr std::size_t mostPlacesMoved = 64;

// Both menus, held while rows of the older and the newer one stand side by side: a product handed
// out meanwhile keeps whichever it points into.
struct BothMenus {
    std::shared_ptr<const void> older;
    std::shared_ptr<const void> newer;
};

// No tag is an empty string, so the role always yields text.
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

// Replaces everything in one reset. The faces go too, since they are kept by row number and would
// otherwise describe the products that stood there before.
void ProductBrowserModel::setProducts(std::shared_ptr<const void> owner,
                                      std::vector<const Product *> products) {
    beginResetModel();
    m_owner = std::move(owner);
    m_rows = std::move(products);
    // data() dereferences a row without a check, so null products must not get in.
    std::erase(m_rows, nullptr);
    m_faces.clear();
    endResetModel();
}

void ProductBrowserModel::setProducts(std::vector<std::shared_ptr<const Product>> products) {
    std::vector<const Product *> rows;
    rows.reserve(products.size());
    // The pointers are collected before the vector is moved into its shared owner. They point at
    // the products, not into the vector, so the move leaves them valid.
    for (const auto &product : products)
        rows.push_back(product.get());
    setProducts(std::make_shared<const std::vector<std::shared_ptr<const Product>>>(std::move(products)),
                std::move(rows));
}

// Takes the newer menu's products while keeping the view's tiles where possible. Same ids in the
// same order need no row changes; otherwise moveRowsTo() tries to bring the rows in line. If it
// refuses, or either list is empty, the model is reset.
void ProductBrowserModel::takeNewMenu(std::shared_ptr<const void> owner,
                                      std::vector<const Product *> products) {
    std::erase(products, nullptr);
    const bool sameIds = std::ranges::equal(m_rows, products, {}, &Product::id, &Product::id);
    // A refusal leaves m_rows and products as they were, so both are still usable for the reset.
    if (m_rows.empty() || products.empty() || (!sameIds && !moveRowsTo(products))) {
        setProducts(std::move(owner), std::move(products));
        return;
    }
    m_owner = std::make_shared<const BothMenus>(BothMenus{m_owner, owner});
    // Rows of the older menu are told apart by their product, which no row of the newer one is.
    std::size_t runStart = 0;
    QList<int> runRoles;
    // Announces the rows from runStart up to, but not including, end. Neighbouring rows with the
    // same changed roles share one signal: if rows 0 and 1 change the product and row 2 also the
    // price, the signals cover 0 to 1 and then 2. A run without roles sends nothing.
    const auto endRun = [&](std::size_t end) {
        if (!runRoles.isEmpty()) emit dataChanged(index(int(runStart)), index(int(end) - 1), runRoles);
    };
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const Product *was = m_rows[row];
        // The old product is still needed here for the comparison, so the row is overwritten after
        // it. Rows just inserted by moveRowsTo() already hold the new product and have no roles to
        // report.
        QList<int> roles = was == products[row] ? QList<int>{} : changedRoles(row, *was, *products[row]);
        m_rows[row] = products[row];
        if (roles == runRoles) continue;
        endRun(row);
        runStart = row;
        runRoles = std::move(roles);
    }
    // The last run has no following row to end it.
    endRun(m_rows.size());
    m_owner = std::move(owner);
}

// Removes and inserts rows until the ids match products row by row. All reasons to refuse are
// checked before the first change: an id twice in the new list, kept rows in another order, no
// kept row at all, or too many places. From ids 1 2 3 4 to 1 5 4, rows 2 and 3 leave as one place
// and 5 arrives as another, which makes two.
bool ProductBrowserModel::moveRowsTo(std::vector<const Product *> &products) {
    std::unordered_map<std::int64_t, std::size_t> newRowOf;
    newRowOf.reserve(products.size());
    for (std::size_t row = 0; row < products.size(); ++row)
        if (!newRowOf.emplace(products[row]->id, row).second) return false;
    // Each kept row's place in the new list, which must grow down the rows; none for a row that leaves.
    std::vector<std::optional<std::size_t>> keptAt(m_rows.size());
    std::vector<bool> arrives(products.size(), true);
    std::size_t places = 0;
    std::optional<std::size_t> lastKept;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const auto found = newRowOf.find(m_rows[row]->id);
        if (found == newRowOf.end()) {
            // Counts a run of leaving rows once, at its first row.
            if (row == 0 || keptAt[row - 1]) ++places;
            continue;
        }
        // Equality is refused as well: it means that a kept id stands twice in the old rows.
        if (lastKept && found->second <= *lastKept) return false;
        lastKept = found->second;
        keptAt[row] = found->second;
        arrives[found->second] = false;
    }
    if (!lastKept) return false;
    for (std::size_t row = 0; row < products.size(); ++row)
        if (arrives[row] && (row == 0 || !arrives[row - 1])) ++places;
    if (places > mostPlacesMoved) return false;

    // Renumbers the faces from row from onwards. A new map is built because the keys of a map
    // cannot be changed in place.
    const auto shiftFaces = [this](std::size_t from, std::ptrdiff_t by) {
        std::map<std::size_t, Face> shifted;
        for (auto &[row, face] : m_faces)
            shifted.emplace(row < from ? row : std::size_t(std::ptrdiff_t(row) + by), std::move(face));
        m_faces = std::move(shifted);
    };
    // From the last row up, so that the rows above keep their numbers.
    for (std::size_t end = m_rows.size(); end > 0;) {
        if (keptAt[end - 1]) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && !keptAt[first - 1])
            --first;
        // Qt takes the last row inclusively, while end is one past it.
        beginRemoveRows({}, int(first), int(end) - 1);
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(first), m_rows.begin() + std::ptrdiff_t(end));
        // The faces of the removed rows go first; otherwise those moving up would meet them under
        // the same numbers.
        std::erase_if(m_faces, [&](const auto &entry) { return entry.first >= first && entry.first < end; });
        shiftFaces(end, -std::ptrdiff_t(end - first));
        endRemoveRows();
        end = first;
    }
    // Down the rows: the rows above each arrival already hold the new list's.
    for (std::size_t first = 0; first < products.size();) {
        if (!arrives[first]) {
            ++first;
            continue;
        }
        std::size_t end = first + 1;
        while (end < products.size() && arrives[end])
            ++end;
        beginInsertRows({}, int(first), int(end) - 1);
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(first), products.begin() + std::ptrdiff_t(first),
                      products.begin() + std::ptrdiff_t(end));
        // Done before endInsertRows(), so that a view reading during that signal finds each face
        // at its new row. The arrivals have no face until they are read.
        shiftFaces(first, std::ptrdiff_t(end - first));
        endInsertRows();
        first = end;
    }
    // Kept rows still point at the older products; the loop in takeNewMenu() replaces them.
    return true;
}

// Returns the roles that differ between the two products and brings the row's cached face up to
// date along the way. It must therefore run once per replaced row, and with the row's final
// number.
QList<int> ProductBrowserModel::changedRoles(std::size_t row, const Product &was, const Product &now) {
    // Each row's product is another object now, whatever else changed.
    QList<int> roles{ProductRole};
    if (was.name != now.name) roles << NameRole << Qt::DisplayRole;
    if (was.imageUrl != now.imageUrl) roles << ImageUrlRole;
    if (was.showsPrice() != now.showsPrice()) roles << ShowsPriceRole;
    if (was.priceFrom() != now.priceFrom()) roles << PriceRole;
    const auto found = m_faces.find(row);
    Face *face = found == m_faces.end() ? nullptr : &found->second;
    if (const ProductTag tag = productTagOf(now); tag != productTagOf(was)) {
        if (face && face->tag) face->tag = tagWord(tag);
        roles << TagRole;
    }
    if (!face) return roles;
    // Initials are dropped, not recomputed; the next read fills them in. Initials that were not
    // cached need no signal.
    if (was.name != now.name && face->initials) {
        face->initials.reset();
        roles << InitialsRole;
    }
    if (face->closedReason) {
        // The rule is asked again because its answer may depend on the product's data; the role is
        // reported only if the text differs.
        QString reason = reasonFor(now);
        if (reason != *face->closedReason) {
            face->closedReason = std::move(reason);
            roles << ClosedReasonRole;
        }
    }
    return roles;
}

// Applies a new rule to the reasons already read and signals just the rows whose text changed.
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
    // At most one source is followed: the earlier connection is cut before the new one is made.
    disconnect(m_following);
    QPointer<DerivedValue<ClosedReasons>> source(&reasons);
    const auto take = [this, source] {
        if (!source) return;
        // The rule is captured by value, so reasons can still be worked out after the source is
        // gone.
        setClosedReasons([rule = source->value()](const Product &product) { return rule(product); });
    };
    m_following = connect(&reasons, &DerivedValueBase::changed, this, take);
    // The signal tells of later changes only, so the present value is taken right away.
    take();
}

// No rule and no reason both give an empty string. Once cached, that counts as read, unlike a
// missing value.
QString ProductBrowserModel::reasonFor(const Product &product) const {
    if (!m_rule) return {};
    return m_rule(product).value_or(QString());
}

// A flat list: no row has children.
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
        // The pointer shares ownership with m_owner but points at this one product. Nothing is
        // copied, and whoever holds the product keeps its owner alive, even after the model has
        // moved on.
        return QVariant::fromValue(ProductRef{std::shared_ptr<const Product>(m_owner, &product)});
    case ImageUrlRole:
        return product.imageUrl.value_or(QString());
    case InitialsRole: {
        // Creates an empty face on the first read; each of its values is filled in separately when
        // its role is asked for.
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

// These are the names QML delegates use. They replace Qt's default names, so the display role has
// none here.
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
