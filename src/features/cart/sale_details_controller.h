#pragma once

// The sale-details sheet: who the sale goes on account to, a staff meal, the sales channel with
// the platform's own order number, and the delivery area, charge and customer. Every pick goes into
// the cart at once; the customer's name, phone and address only when the sheet is closed with
// "Done" or Close. Customers on account, staff and channels are the service's to answer: with the
// menu read from the till's cache the sheet offers the cached credit customers and the delivery
// details only.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

class CartController;
class Menu;
struct Cart;
struct CreditCustomer;

class SaleDetailsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openSaleDetails")
    Q_PROPERTY(bool online READ online NOTIFY stateChanged)
    Q_PROPERTY(bool isDelivery READ isDelivery NOTIFY stateChanged)
    Q_PROPERTY(bool showAccounts READ showAccounts NOTIFY stateChanged)
    Q_PROPERTY(QVariantList accountOptions READ accountOptions NOTIFY stateChanged)
    Q_PROPERTY(QVariant accountValue READ accountValue NOTIFY stateChanged)
    Q_PROPERTY(QStringList accountMeta READ accountMeta NOTIFY stateChanged)
    Q_PROPERTY(QString accountNote READ accountNote NOTIFY stateChanged)
    Q_PROPERTY(bool staffFound READ staffFound NOTIFY stateChanged)
    Q_PROPERTY(QString staffName READ staffName NOTIFY stateChanged)
    Q_PROPERTY(QStringList staffMeta READ staffMeta NOTIFY stateChanged)
    Q_PROPERTY(QString staffCode READ staffCode NOTIFY stateChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    Q_PROPERTY(QString staffError READ staffError NOTIFY stateChanged)
    Q_PROPERTY(bool showChannels READ showChannels NOTIFY stateChanged)
    Q_PROPERTY(QVariantList channelOptions READ channelOptions NOTIFY stateChanged)
    Q_PROPERTY(QVariant channelValue READ channelValue NOTIFY stateChanged)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY stateChanged)
    Q_PROPERTY(QString channelRef READ channelRef NOTIFY stateChanged)
    Q_PROPERTY(bool showCustomer READ showCustomer NOTIFY stateChanged)
    Q_PROPERTY(QString customerHeading READ customerHeading NOTIFY stateChanged)
    Q_PROPERTY(bool showAreas READ showAreas NOTIFY stateChanged)
    Q_PROPERTY(QVariantList areaOptions READ areaOptions NOTIFY stateChanged)
    Q_PROPERTY(QVariant areaValue READ areaValue NOTIFY stateChanged)
    Q_PROPERTY(QString areaSummary READ areaSummary NOTIFY stateChanged)
    Q_PROPERTY(bool showCharge READ showCharge NOTIFY stateChanged)
    Q_PROPERTY(QString charge READ charge NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString phone READ phone NOTIFY stateChanged)
    Q_PROPERTY(QString address READ address NOTIFY stateChanged)
public:
    // The texts of the six fields and what the last staff lookup gave.
    struct SaleDetailsState {
        QString name;
        QString phone;
        QString address;
        QString staffCode;
        QString channelRef;
        QString charge;
        // The "data" map of the last lookup that found someone; none for nobody.
        std::optional<nlohmann::ordered_json> staff;
        std::optional<QString> staffError;
        bool checking = false;
    };

    static inline const QString offlineNotice = QStringLiteral(
        "A customer, a staff meal and a channel need the internet — they are the server's to answer. "
        "The delivery area does not: this till knows each area's charge.");
    static inline const QString onlineAccountNote =
        QStringLiteral("Picked here, the sale can go on their khata at the payment screen. What they owe and "
                       "what is left of their limit come back with the quote.");
    static inline const QString offlineAccountNote =
        QStringLiteral("This till knows the shop, but not what they owe — a balance and a credit limit both "
                       "need the server. Take the money now, or wait.");
    static inline const QString staffLookupFailedMessage = QStringLiteral("Something went wrong.");

    // Starts from the registry's cart; a channel list whose last read failed is read again.
    explicit SaleDetailsController(Registry &registry, QObject *parent = nullptr);

    const SaleDetailsState &state() const { return m_state; }

    // The bundle in use came from the service (not from the till's cache, and not none).
    bool online() const;
    bool isDelivery() const;
    bool showAccounts() const;
    // [{label, value}]: "Not on a khata" (no value), then one per credit customer by id.
    QVariantList accountOptions() const;
    // The cart customer's id; null without one.
    QVariant accountValue() const;
    // The phone and address of the credit customer the cart is on, when it is one of the list.
    QStringList accountMeta() const;
    QString accountNote() const;
    bool staffFound() const { return m_state.staff.has_value(); }
    QString staffName() const;
    // The staff code ("" when missing) and what is left of the allowance this month.
    QStringList staffMeta() const;
    QString staffCode() const { return m_state.staffCode; }
    bool checking() const { return m_state.checking; }
    QString staffError() const { return m_state.staffError.value_or(QString()); }
    // Online, for any order but a dine-in, while the service lists a channel.
    bool showChannels() const;
    QVariantList channelOptions() const;
    QVariant channelValue() const;
    bool hasChannel() const;
    QString channelRef() const { return m_state.channelRef; }
    // The delivery and customer fields: always online, only for a delivery from the cache.
    bool showCustomer() const { return online() || isDelivery(); }
    QString customerHeading() const;
    bool showAreas() const;
    QVariantList areaOptions() const;
    QVariant areaValue() const;
    QString areaSummary() const;
    bool showCharge() const;
    QString charge() const { return m_state.charge; }
    QString name() const { return m_state.name; }
    QString phone() const { return m_state.phone; }
    QString address() const { return m_state.address; }

    // The choices and values are ids as text (a number would not hold every id), null for none.
    // A credit customer's id goes on the cart with their details; null takes the customer off; a
    // value that is neither changes nothing.
    Q_INVOKABLE void chooseAccount(const QVariant &value);
    Q_INVOKABLE void editStaffCode(const QString &text);
    Q_INVOKABLE void lookUpStaff();
    Q_INVOKABLE void clearStaff();
    Q_INVOKABLE void chooseChannel(const QVariant &value);
    Q_INVOKABLE void editChannelRef(const QString &text);
    Q_INVOKABLE void chooseArea(const QVariant &value);
    Q_INVOKABLE void editCharge(const QString &text);
    Q_INVOKABLE void editName(const QString &text);
    Q_INVOKABLE void editPhone(const QString &text);
    Q_INVOKABLE void editAddress(const QString &text);
    // "Done" and Close: the three customer fields go on the cart, then the sheet closes.
    Q_INVOKABLE void done();

signals:
    void stateChanged();
    void closeRequested();

private:
    Registry *registry() const;
    CartController *cartController() const;
    const Cart *cart() const;
    std::shared_ptr<const Menu> menu() const;
    const std::vector<CreditCustomer> &creditCustomers() const;
    // The delivery charge of the cart's area (or the shop's) by the menu in use, or `typed` when given.
    double chargeFor(const Cart &cart, std::optional<double> typed) const;
    void saveCustomer();
    QCoro::Task<> lookUp(QString code);
    void publish(SaleDetailsState next);

    QPointer<Registry> m_registry;
    SaleDetailsState m_state;
};
