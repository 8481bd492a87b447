#pragma once

// The pay sheet's state and logic; the sheet on screen is a view over it. It asks the service for
// a quote of the cart when it opens and after every change that can alter the price, prices the
// cart on the till when the service cannot be reached, settles a cash-and-card split whose total
// moved, answers the fiscal question from the Y and N keys, and saves the sale on the service.
//
// Each quote cycle is numbered: only the latest one may change the state, so a late answer of an
// earlier cycle can never put a stale total under the Charge button. One client UUID stands for
// the sale while the cart's order stays the same, so a save whose answer was lost and is sent
// again cannot become a second order.
//
// The sheet on screen reads the cycle from the controller and the rest from its sections (the
// payment choice, the cash received, the offers, the notes, the prints), child objects with change
// signals of their own that see the controller only as their `PaySheetSectionHost`. After every
// change each works its values out again and notifies only what changed, so a key typed into the
// cash received wakes only what follows the typed amount.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "domain/cart.h"
#include "domain/pricing/payment_accounts.h"
#include "domain/pricing/payment_split.h"
#include "domain/pricing/quote.h"
#include "features/auth/approvals.h"
#include "features/pay_sheet/offline_hold.h"
#include "features/pay_sheet/pay_cash_section.h"
#include "features/pay_sheet/pay_methods_section.h"
#include "features/pay_sheet/pay_notes_section.h"
#include "features/pay_sheet/pay_offers_section.h"
#include "features/pay_sheet/pay_prints_section.h"
#include "features/pay_sheet/pay_sheet_section_host.h"
#include "screen_kit/widgets/wedge_buffer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CartController;
class Menu;
class QKeyEvent;
class QQuickItem;

// How a sale was paid, as the customer is shown it.
struct PaidSale {
    // The cash handed over, when the cashier typed it.
    std::optional<double> received{};
    double change = 0;
    QString method{};
    // The service's order number, or the till's own reference of a sale held here.
    std::optional<QString> orderNo{};
};

// Where the sheet shows the sale to the customer.
class PaySheetDisplay {
public:
    virtual ~PaySheetDisplay() = default;
    // After each quote.
    virtual void showPaying(const Cart &cart, const Quote &quote) = 0;
    // After the sale; the cart may be empty by then.
    virtual void showPaid(const Cart &cart, const Quote &quote, const PaidSale &sale) = 0;
};

// Holds the sale on the till after a save failed for want of the service: what was held, or the
// sentence it was refused with; not dealt with when this till may not hold sales.
using HoldOffline = std::function<QCoro::Task<HoldAnswer>(SaleToHold sale)>;
// The registry's offline hold.
HoldOffline holdOnTill(Registry &registry);
// Asks a manager; none when the dialog was cancelled.
using AskApproval = std::function<QCoro::Task<std::optional<Approval>>(
    ApprovalAction action, std::int64_t branchId, QString reason)>;

// What the sheet is opened with, beside the registry.
struct PaySheetParts {
    // The menu in use; none takes the current one.
    std::shared_ptr<const Menu> menu{};
    // Printed on the documents built on the till.
    std::optional<QString> cashierName{};
    // None: nothing is shown to the customer.
    std::shared_ptr<PaySheetDisplay> display{};
    // None: the sale is not held, and the save shows the failure's sentence. The till's own is
    // `holdOnTill`.
    HoldOffline holdOffline{};
    // None: the manager PIN dialog on the sheet's `dialogHost`.
    AskApproval askApproval{};
};

class PaySheetController : public QObject, public PaySheetSectionHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the till screen when it opens the pay sheet")
    // The cycle: quoting, saving and its outcome. Each notifies only when one of them changed.
    Q_PROPERTY(bool quoting READ quoting NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY stateChanged)
    Q_PROPERTY(double total READ total NOTIFY stateChanged)
    Q_PROPERTY(bool quotedHere READ quotedHere NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool paid READ paid NOTIFY stateChanged)
    Q_PROPERTY(QString orderNo READ orderNo NOTIFY stateChanged)
    Q_PROPERTY(double change READ change NOTIFY stateChanged)
    Q_PROPERTY(QString localRef READ localRef NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(QString footLabel READ footLabel NOTIFY stateChanged)
    // Follows the cash received too, so it has a signal of its own.
    Q_PROPERTY(bool chargeEnabled READ chargeEnabled NOTIFY chargeEnabledChanged)
    // The sections of the sheet, each with its own change signals.
    Q_PROPERTY(PayMethodsSection *methods READ methods CONSTANT)
    Q_PROPERTY(PayCashSection *cash READ cash CONSTANT)
    Q_PROPERTY(PayOffersSection *offers READ offers CONSTANT)
    Q_PROPERTY(PayNotesSection *notes READ notes CONSTANT)
    Q_PROPERTY(PayPrintsSection *prints READ prints CONSTANT)
    // The sheet is on screen; the view clears it while the sheet is hidden. The Y and N keys also
    // ask that no other sheet or dialog stands over it, so they answer only the sheet the cashier
    // sees.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY stateChanged)
    // The item the manager PIN dialog opens over.
    Q_PROPERTY(QQuickItem *dialogHost READ dialogHost WRITE setDialogHost NOTIFY dialogHostChanged)
public:
    // The name the sheet's own code and its tests know the state by.
    using State = PaySheetState;

    static inline const QString staleMenuMessage = QStringLiteral(
        "This till has not had a menu update in too long. Connect it to the internet before selling.");
    static inline const QString unreadableQuoteMessage =
        QStringLiteral("The server's price could not be read. Try again.");
    static inline const QString removeNeedsInternetMessage =
        QStringLiteral("Taking items off a placed order needs the internet.");
    static inline const QString creditNeedsInternetMessage =
        QStringLiteral("Going past a credit limit needs the internet. Take the money now, or wait.");
    static inline const QString unexpectedMessage = QStringLiteral("Something went wrong.");
    // A sale whose answer was lost, or was not the service's, and that was not held on the till: the
    // service may have it. Its key stays with the cart, and with what the order is, until it knows.
    static inline const QString saleNotKnownMessage =
        QStringLiteral("The service did not answer, so this till cannot tell whether the sale was saved. "
                       "Tap Charge again: it is sent under the same number and cannot be taken twice.");
    // Extra quote rounds one change may spend settling a split.
    static constexpr int maxSettleRounds = 3;

    // Opens on `registry`: watches the keyboard for as long as it lives and asks for the first quote.
    explicit PaySheetController(Registry &registry, PaySheetParts parts = {}, QObject *parent = nullptr);
    ~PaySheetController() override;

    const State &state() const override { return m_state; }
    PaySheetFigures figures() const override;
    const std::optional<QString> &cashierName() const { return m_cashierName; }
    Registry *registry() const override;
    CartController &cart() const override { return m_cart; }
    const std::shared_ptr<const Menu> &menu() const override { return m_menu; }

    bool quoting() const { return m_state.quoting; }
    bool saving() const { return m_state.saving; }
    bool hasQuote() const { return m_state.quote.has_value(); }
    double total() const { return m_state.quote ? m_state.quote->total : 0; }
    bool quotedHere() const { return m_state.quotedHere; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool paid() const { return m_state.orderNo.has_value(); }
    QString orderNo() const { return m_state.orderNo.value_or(QString()); }
    double change() const { return m_state.change; }
    QString localRef() const { return m_state.localRef.value_or(QString()); }
    QString symbol() const override;
    QString footLabel() const;
    bool active() const { return m_active; }
    void setActive(bool active);
    QQuickItem *dialogHost() const override;
    void setDialogHost(QQuickItem *host);

    PayMethodsSection *methods() const { return m_methods.get(); }
    PayCashSection *cash() const { return m_cash.get(); }
    PayOffersSection *offers() const { return m_offers.get(); }
    PayNotesSection *notes() const { return m_notes.get(); }
    PayPrintsSection *prints() const { return m_prints.get(); }

    // Values worked out from the state, the cart, the terminal, the bundle and the online flag.
    bool onAccount() const;
    bool onSalary() const;
    bool channelled() const;
    std::optional<std::int64_t> branchId() const;
    PaymentSplit how() const;
    PaymentAccountList accounts() const override;
    // The account each method of this payment lands in.
    std::map<QString, PaymentAccountOption> landsIn() const override;
    std::optional<QString> referenceText() const;
    double salaryPart() const;
    double salaryRest() const;
    double cashPart() const;
    double cashDue() const;
    std::optional<double> tendered() const;
    double changeDue() const;
    bool asksReceived() const;
    bool receivedShort() const;
    bool mayGoOnAccount() const;
    QString unpairedSentence() const;
    // Charge may be pressed: priced for the cart as it is, not re-quoting, not saving, the cash
    // received not short and the card part of a split not above the bill.
    bool chargeEnabled() const;
    // What of the cart its price follows: the order it sends, without the choices that travel with
    // the sale unpriced (dispatch, the fiscal answer, the approvals of what is already priced).
    static nlohmann::ordered_json pricedPart(const Cart &cart);
    // A split whose card part is more than the quote's total.
    bool cardPartOver() const;

    // The payments of the sale on `amount`, by method.
    PaymentAmounts paymentsOn(double amount) const;
    // One payment object of the save.
    nlohmann::ordered_json paymentRow(const QString &method, double amount) const;

    void restate(const std::function<void(State &)> &change) override;
    void amend(const std::function<void(State &)> &change) override;
    void pick(const QString &method) override;

    // Saves the sale; nothing unless Charge may be pressed.
    Q_INVOKABLE void charge();

    // The quote cycle; returns when its request has ended.
    // With `keepError` the sentence shown stays until a quote fails: a cart priced again after a
    // save took in another till's change still says what changed.
    QCoro::Task<> requote(bool keepError = false);
    // Saves the sale with the approvals given; returns when the save and any approval retry ended.
    QCoro::Task<> save(std::optional<QString> creditApproval = std::nullopt,
                       std::optional<QString> removeApproval = std::nullopt);

    // Whether the focused text field takes letters (none focused, or a numeric one: false).
    static bool typingLetters();

signals:
    void stateChanged();
    void chargeEnabledChanged();
    void dialogHostChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the method, its default account, and drops a transaction ID the method does not take.
    void pickInto(State &state, const QString &method) const;
    // What the controller's own properties show; compared before they are notified.
    struct Shown {
        bool quoting = false;
        bool saving = false;
        bool hasQuote = false;
        double total = 0;
        bool quotedHere = false;
        QString error{};
        bool paid = false;
        QString orderNo{};
        double change = 0;
        QString localRef{};
        QString symbol{};
        QString footLabel{};
        bool active = false;

        bool operator==(const Shown &) const = default;
    };

    // The answer a key event gives the fiscal question, when the sheet takes it now; never a key
    // that came inside a scanner's burst of keys.
    std::optional<bool> fiscalKeyAnswer(const QKeyEvent &event, bool insideScanBurst) const;
    // No other modal sheet or dialog is over the sheet's own, and the focus is not in one; true
    // for a sheet without a view.
    bool inFront() const;
    // Follows the keys as a scanner's burst would come, to tell whether this key is part of one.
    bool keyInsideScanBurst(const QKeyEvent &event);
    // The payment mix sent with a quote; notes the total it was worked out on.
    PaymentAmounts mix();
    // Any change of the cart while the sheet is open prices it again, whoever made it (another
    // till's lines taken in, a line rung behind the sheet); until the new quote is in, Charge is off.
    void cartMoved();
    // The quote in the state now prices `priced`.
    void quotedFor(nlohmann::ordered_json priced);
    // Prices the cart on the till after the service could not be reached; false when this till
    // may not, and the failure stands.
    bool quoteHere(const Cart &cart, const PaymentAmounts &payments);
    bool unsettled() const;
    void settle();
    // The client UUID of this sale: a recalled parked order's own, else one kept while the cart's
    // order stays the same.
    nlohmann::ordered_json saveBody(const Cart &cart, std::int64_t branchId, const Quote &quote,
                                    const QString &clientUuid, const std::optional<QString> &creditApproval,
                                    const std::optional<QString> &removeApproval) const;
    QCoro::Task<std::optional<Approval>> askApproval(ApprovalAction action, std::int64_t branchId,
                                                     QString reason,
                                                     std::optional<double> discountPercent = std::nullopt);
    void showPaying();
    void showPaid(const Quote &quote);
    void publish(State next);
    // Tells the view what changed: the controller's own values, then each section's.
    void refresh();
    // The sale held on the till: the paid view, its prints, the customer display.
    void heldHere(const HeldHere &held, const Quote &quote);

    QPointer<Registry> m_registry;
    WedgeBuffer m_recentKeys;
    CartController &m_cart;
    std::shared_ptr<const Menu> m_menu;
    std::optional<QString> m_cashierName;
    std::shared_ptr<PaySheetDisplay> m_display;
    HoldOffline m_holdOffline;
    AskApproval m_askApproval;
    QPointer<QQuickItem> m_dialogHost;
    State m_state;
    bool m_active = true;
    Shown m_shown{};
    bool m_chargeEnabled = false;
    // Quote cycles started; only the latest may change the state.
    LatestAnswer m_cycles;
    // The priced part of the cart the quote in the state was made for, and of the latest cycle's.
    std::optional<nlohmann::ordered_json> m_quotedFor;
    std::optional<nlohmann::ordered_json> m_askedFor;
    // The cart is no longer what the quote prices.
    bool m_cartMoved = false;
    bool m_repriceQueued = false;
    std::unique_ptr<PayMethodsSection> m_methods;
    std::unique_ptr<PayCashSection> m_cash;
    std::unique_ptr<PayOffersSection> m_offers;
    std::unique_ptr<PayNotesSection> m_notes;
    std::unique_ptr<PayPrintsSection> m_prints;
};
