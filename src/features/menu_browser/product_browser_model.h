#pragma once

// The products a `ProductBrowser` draws, one row each, with what a tile or a row shows of them
// worked out here: initials, tag, price and the reason a product is not sold now. A new list of
// products is one reset; the same list from a newer menu (`takeNewMenu`) keeps each row by its
// product's id, so a refresh of a large shop's menu changes the tiles whose product changed
// instead of rebuilding the grid and scrolling it back. A new closed-reason rule changes only the
// rows whose reason changed, so products dim and brighten as their hours come and go.
//
// What a row shows is worked out when the view first reads it, and a new list costs one pointer a
// product: a keystroke in the search hands over up to the whole menu (50,000 products on a large
// shop), of which the grid draws a screenful.

#include "core/derived_value.h"
#include "core/json_values.h"
#include "data/models/product.h"
#include "domain/pricing/availability_clock.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A product as a tap hands it on: QML reads its id (as text) and name, C++ takes the product itself.
class ProductRef {
    Q_GADGET
    QML_VALUE_TYPE(productRef)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    std::shared_ptr<const Product> product;

    QString id() const { return product ? json_values::idText(product->id) : QString(); }
    QString name() const { return product ? product->name : QString(); }
    bool operator==(const ProductRef &) const = default;
};

class ProductBrowserModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role {
        ProductRole = Qt::UserRole + 1,
        NameRole,
        ImageUrlRole,
        InitialsRole,
        ShowsPriceRole,
        PriceRole,
        // "deal", "options" or "".
        TagRole,
        // "" while the product is sold now.
        ClosedReasonRole,
    };

    using ClosedReasonRule = std::function<std::optional<QString>(const Product &)>;

    explicit ProductBrowserModel(QObject *parent = nullptr);

    // `products` point into what `owner` holds (the menu), which the model keeps while it shows them.
    void setProducts(std::shared_ptr<const void> owner, std::vector<const Product *> products);
    // Products each held on their own.
    void setProducts(std::vector<std::shared_ptr<const Product>> products);
    // The products of a newer menu under the same category and search: rows whose product left are
    // removed, rows of new products inserted, and the rest changed where what they show changed.
    // A list whose kept products come in another order, or one that changed in more places than
    // are worth telling the view one by one, is a reset as with `setProducts`.
    void takeNewMenu(std::shared_ptr<const void> owner, std::vector<const Product *> products);
    // Every product is sold now while no rule is set.
    void setClosedReasons(ClosedReasonRule rule);
    // Takes the rule from `reasons` now and again on each of its changes, for as long as both live.
    void followClosedReasons(DerivedValue<ClosedReasons> &reasons);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // What a read row shows that takes work, kept by row until the next list.
    struct Face {
        std::optional<QString> initials{};
        std::optional<QString> tag{};
        std::optional<QString> closedReason{};
    };
    QString reasonFor(const Product &product) const;
    // The roles whose value differs between two products shown on `row`, whose face is brought
    // up to date with the newer one.
    QList<int> changedRoles(std::size_t row, const Product &was, const Product &now);
    // Removes and inserts rows until they hold `products`, whose ids appear in `m_rows` in the same
    // order; false, having changed nothing, when that is not so or would take too many steps.
    bool moveRowsTo(std::vector<const Product *> &products);

    std::shared_ptr<const void> m_owner;
    std::vector<const Product *> m_rows;
    // Ordered, so a new rule changes the rows in their order.
    mutable std::map<std::size_t, Face> m_faces;
    ClosedReasonRule m_rule;
    QMetaObject::Connection m_following;
};
