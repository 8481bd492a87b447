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

#include "app/registry.h"
#include "domain/cart.h"
#include "features/auth/approvals.h"
#include "features/pos/offline_hold.h"
#include "features/pos/pay_quote.h"
#include "features/pos/wedge_buffer.h"
#include "features/pricing/payment_accounts.h"
#include "features/pricing/payment_split.h"
#include "features/printing/kitchen_ticket_document.h"
#include "features/printing/print_outcome.h"
#include "features/printing/receipt_document.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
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

// Where the sheet shows the sale to the customer.
class PaySheetDisplay {
public:
    virtual ~PaySheetDisplay() = default;
    // After each quote.
    virtual void showPaying(const Cart &cart, const PayQuote &quote) = 0;
    // After the sale; the cart may be empty by then.
    virtual void showPaid(const Cart &cart, const PayQuote &quote) = 0;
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

class PaySheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the till screen when it opens the pay sheet")
    Q_PROPERTY(QString method READ method NOTIFY stateChanged)
    Q_PROPERTY(bool split READ split NOTIFY stateChanged)
    Q_PROPERTY(bool quoting READ quoting NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY stateChanged)
    Q_PROPERTY(double total READ total NOTIFY stateChanged)
    Q_PROPERTY(bool quotedHere READ quotedHere NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool paid READ paid NOTIFY stateChanged)
    Q_PROPERTY(QString orderNo READ orderNo NOTIFY stateChanged)
    Q_PROPERTY(double change READ change NOTIFY stateChanged)
    Q_PROPERTY(bool asksReceived READ asksReceived NOTIFY stateChanged)
    Q_PROPERTY(bool receivedShort READ receivedShort NOTIFY stateChanged)
    Q_PROPERTY(double cashDue READ cashDue NOTIFY stateChanged)
    Q_PROPERTY(double changeDue READ changeDue NOTIFY stateChanged)
    Q_PROPERTY(bool chargeEnabled READ chargeEnabled NOTIFY stateChanged)
    // What the sheet on screen reads; every one follows the state.
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(QString footLabel READ footLabel NOTIFY stateChanged)
    Q_PROPERTY(bool channelled READ channelled NOTIFY stateChanged)
    Q_PROPERTY(bool prepaid READ prepaid NOTIFY stateChanged)
    Q_PROPERTY(QString prepaidAccountName READ prepaidAccountName NOTIFY stateChanged)
    Q_PROPERTY(bool onAccount READ onAccount NOTIFY stateChanged)
    Q_PROPERTY(bool onSalary READ onSalary NOTIFY stateChanged)
    Q_PROPERTY(QVariantList methodTiles READ methodTiles NOTIFY stateChanged)
    Q_PROPERTY(QString accountHeading READ accountHeading NOTIFY stateChanged)
    Q_PROPERTY(QVariantList accountChips READ accountChips NOTIFY stateChanged)
    Q_PROPERTY(QString splitCard READ splitCardText NOTIFY stateChanged)
    Q_PROPERTY(double cashPart READ cashPart NOTIFY stateChanged)
    Q_PROPERTY(QString cardPartError READ cardPartError NOTIFY stateChanged)
    Q_PROPERTY(bool asksCardBin READ asksCardBin NOTIFY stateChanged)
    Q_PROPERTY(QString cardBin READ cardBinText NOTIFY stateChanged)
    Q_PROPERTY(bool cardOfferApplied READ cardOfferApplied NOTIFY stateChanged)
    Q_PROPERTY(QString salaryAmount READ salaryAmountText NOTIFY stateChanged)
    Q_PROPERTY(QString salaryHint READ salaryHint NOTIFY stateChanged)
    Q_PROPERTY(QString salaryLine READ salaryLine NOTIFY stateChanged)
    Q_PROPERTY(bool asksReference READ asksReference NOTIFY stateChanged)
    Q_PROPERTY(QString reference READ referenceTyped NOTIFY stateChanged)
    Q_PROPERTY(QString received READ receivedText NOTIFY stateChanged)
    Q_PROPERTY(QVariantList cashNotes READ cashNotes NOTIFY stateChanged)
    // The sections of what the quote made of the cart, and the sale notes.
    Q_PROPERTY(QVariantList quoteRows READ quoteRows NOTIFY stateChanged)
    Q_PROPERTY(bool showsOffers READ showsOffers NOTIFY stateChanged)
    Q_PROPERTY(QString offersTitle READ offersTitleText NOTIFY stateChanged)
    Q_PROPERTY(bool offersPickable READ offersPickable NOTIFY stateChanged)
    Q_PROPERTY(QVariantList offers READ offerChips NOTIFY stateChanged)
    Q_PROPERTY(bool asksFreeItem READ asksFreeItem NOTIFY stateChanged)
    Q_PROPERTY(bool freeItemNeedsChoice READ freeItemNeedsChoice NOTIFY stateChanged)
    Q_PROPERTY(QString freeItemLine READ freeItemLineText NOTIFY stateChanged)
    Q_PROPERTY(bool showsPromo READ showsPromo NOTIFY stateChanged)
    Q_PROPERTY(QString promoCode READ promoCodeTyped NOTIFY stateChanged)
    Q_PROPERTY(bool promoApplied READ promoApplied NOTIFY stateChanged)
    Q_PROPERTY(QString promoError READ promoError NOTIFY stateChanged)
    Q_PROPERTY(bool promoHeld READ promoHeld NOTIFY stateChanged)
    Q_PROPERTY(bool manualDiscount READ manualDiscount NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap channelNote READ channelNote NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap creditNote READ creditNote NOTIFY stateChanged)
    Q_PROPERTY(bool dispatch READ dispatch NOTIFY stateChanged)
    Q_PROPERTY(bool showsStaffMeal READ showsStaffMeal NOTIFY stateChanged)
    Q_PROPERTY(QString staffMealLine READ staffMealText NOTIFY stateChanged)
    Q_PROPERTY(QString fiscalTitle READ fiscalTitle NOTIFY stateChanged)
    Q_PROPERTY(bool sendsToAuthority READ sendsToAuthority NOTIFY stateChanged)
    // The paid view.
    Q_PROPERTY(QString localRef READ localRef NOTIFY stateChanged)
    Q_PROPERTY(bool canPrintAgain READ canPrintAgain NOTIFY stateChanged)
    Q_PROPERTY(bool printingReceipt READ printingReceipt NOTIFY stateChanged)
    Q_PROPERTY(bool hasReceiptOutcome READ hasReceiptOutcome NOTIFY stateChanged)
    Q_PROPERTY(bool receiptPrinted READ receiptPrinted NOTIFY stateChanged)
    Q_PROPERTY(QString receiptSentence READ receiptSentence NOTIFY stateChanged)
    Q_PROPERTY(QString kitchenNote READ kitchenNoteText NOTIFY stateChanged)
    Q_PROPERTY(bool kitchenFailed READ kitchenFailed NOTIFY stateChanged)
    Q_PROPERTY(bool printingKitchen READ printingKitchen NOTIFY stateChanged)
    // The sheet is on screen and nothing covers it; the view clears it while another route or a
    // dialog is over the sheet, so the Y and N keys answer only the sheet the cashier sees.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY stateChanged)
    // The item the manager PIN dialog opens over.
    Q_PROPERTY(QQuickItem *dialogHost READ dialogHost WRITE setDialogHost NOTIFY stateChanged)
public:
    struct State {
        QString method = QStringLiteral("cash");
        std::optional<std::int64_t> accountId{};
        std::optional<std::int64_t> splitCardAccountId{};
        // The six fields the cashier types into, as typed.
        QString reference{};
        QString salaryAmount{};
        QString cardBin{};
        bool split = false;
        QString splitCard{};
        QString promoCode{};
        QString received{};
        double change = 0;
        std::optional<double> mixedOn{};
        int settleRounds = 0;
        std::optional<PayQuote> quote{};
        bool quoting = true;
        bool saving = false;
        std::optional<QString> error{};
        // Set once paid.
        std::optional<QString> orderNo{};
        std::optional<std::int64_t> orderId{};
        bool quotedHere = false;
        // The service's kitchen jobs of the saved sale, each an object; after a print, the ones
        // that failed.
        std::vector<nlohmann::ordered_json> kitchenJobs{};
        // Set only for a sale held on the till.
        std::optional<QString> localRef{};
        std::optional<ReceiptDocument> offlineReceipt{};
        // The kitchen slips built on the till; after a print, the ones that failed.
        QList<KitchenSlip> kitchenSlips{};
        bool printingReceipt = false;
        std::optional<PrintOutcome> receiptOutcome{};
        std::optional<QString> kitchenNote{};
        bool kitchenFailed = false;
        bool printingKitchen = false;
    };

    static inline const QString staleMenuMessage = QStringLiteral(
        "This till has not had a menu update in too long. Connect it to the internet before selling.");
    static inline const QString unreadableQuoteMessage =
        QStringLiteral("The server's price could not be read. Try again.");
    static inline const QString removeNeedsInternetMessage =
        QStringLiteral("Taking items off a placed order needs the internet.");
    static inline const QString creditNeedsInternetMessage =
        QStringLiteral("Going past a credit limit needs the internet. Take the money now, or wait.");
    static inline const QString unexpectedMessage = QStringLiteral("Something went wrong.");
    static inline const QString cardPartOverMessage = QStringLiteral("The card part is more than the bill.");
    static inline const QString kitchenPrintedNote = QStringLiteral("Kitchen ticket printed.");
    // The most a transaction ID keeps.
    static constexpr int referenceLength = 120;
    // Extra quote rounds one change may spend settling a split.
    static constexpr int maxSettleRounds = 3;

    // Opens on `registry`: watches the keyboard for as long as it lives and asks for the first quote.
    explicit PaySheetController(Registry &registry, PaySheetParts parts = {}, QObject *parent = nullptr);
    ~PaySheetController() override;

    const State &state() const { return m_state; }
    const std::optional<QString> &cashierName() const { return m_cashierName; }

    QString method() const { return m_state.method; }
    bool split() const { return m_state.split; }
    bool quoting() const { return m_state.quoting; }
    bool saving() const { return m_state.saving; }
    bool hasQuote() const { return m_state.quote.has_value(); }
    double total() const { return m_state.quote ? m_state.quote->total : 0; }
    bool quotedHere() const { return m_state.quotedHere; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool paid() const { return m_state.orderNo.has_value(); }
    QString orderNo() const { return m_state.orderNo.value_or(QString()); }
    double change() const { return m_state.change; }
    bool active() const { return m_active; }
    void setActive(bool active);
    QQuickItem *dialogHost() const;
    void setDialogHost(QQuickItem *host);

    // Values worked out from the state, the cart, the terminal, the bundle and the online flag.
    bool onAccount() const;
    bool onSalary() const;
    bool channelled() const;
    std::optional<std::int64_t> branchId() const;
    PaymentSplit how() const;
    PaymentAccountList accounts() const;
    // The account each method of this payment lands in.
    std::map<QString, PaymentAccountOption> landsIn() const;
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
    // Charge may be pressed: priced, not re-quoting, not saving, the cash received not short and
    // the card part of a split not above the bill.
    bool chargeEnabled() const;
    // A split whose card part is more than the quote's total.
    bool cardPartOver() const;

    // For the sheet on screen.
    QString symbol() const;
    QString footLabel() const;
    bool prepaid() const { return m_state.quote && m_state.quote->prepaid; }
    QString prepaidAccountName() const;
    // The offered methods in their order: {method, label, icon}.
    QVariantList methodTiles() const;
    // "Which card machine?" and the like; empty when no chips are shown.
    QString accountHeading() const;
    // {id, name, selected} for each account of the method, when it has two or more.
    QVariantList accountChips() const;
    QString splitCardText() const { return m_state.splitCard; }
    QString cardPartError() const { return cardPartOver() ? cardPartOverMessage : QString(); }
    bool asksCardBin() const;
    QString cardBinText() const { return m_state.cardBin; }
    bool cardOfferApplied() const { return m_state.quote && m_state.quote->cardOfferBin.has_value(); }
    QString salaryAmountText() const { return m_state.salaryAmount; }
    QString salaryHint() const;
    QString salaryLine() const;
    bool asksReference() const;
    QString referenceTyped() const { return m_state.reference; }
    QString receivedText() const { return m_state.received; }
    QVariantList cashNotes() const;
    QString localRef() const { return m_state.localRef.value_or(QString()); }
    bool canPrintAgain() const { return m_state.orderId.has_value() || m_state.offlineReceipt.has_value(); }
    bool printingReceipt() const { return m_state.printingReceipt; }
    bool hasReceiptOutcome() const { return m_state.receiptOutcome.has_value(); }
    bool receiptPrinted() const { return m_state.receiptOutcome && m_state.receiptOutcome->ok; }
    QString receiptSentence() const;
    QString kitchenNoteText() const { return m_state.kitchenNote.value_or(QString()); }
    bool kitchenFailed() const { return m_state.kitchenFailed; }
    bool printingKitchen() const { return m_state.printingKitchen; }

    // The sections of what the quote made of the cart (the totals, offers, free item and promo
    // code) and the sale notes; each follows the state and the cart.
    // {key, label (in capitals), amount, saving} above the total line.
    QVariantList quoteRows() const;
    bool showsOffers() const;
    QString offersTitleText() const;
    // No manual discount and not free of charge.
    bool offersPickable() const;
    // {id, name, value, applied} in the quote's order.
    QVariantList offerChips() const;
    bool asksFreeItem() const;
    bool freeItemNeedsChoice() const { return asksFreeItem() && m_state.quote->freeGift->needsChoice; }
    QString freeItemLineText() const;
    bool showsPromo() const;
    QString promoCodeTyped() const { return m_state.promoCode; }
    bool promoApplied() const { return m_state.quote && m_state.quote->promoApplied; }
    QString promoError() const;
    // The cart holds a promo code.
    bool promoHeld() const;
    bool manualDiscount() const;
    // {priced, name, how, commission}; `priced` is false until a quote names the channel.
    QVariantMap channelNote() const;
    // {shown, lines: [{label, amount}], exceeds}.
    QVariantMap creditNote() const;
    bool dispatch() const;
    bool showsStaffMeal() const;
    QString staffMealText() const;
    // "Send this invoice to FBR?"; "" when the question is not shown.
    QString fiscalTitle() const;
    // The cart's answer, else the shop's default.
    bool sendsToAuthority() const;

    // The payments of the sale on `amount`, by method.
    PaymentAmounts paymentsOn(double amount) const;
    // One payment object of the save.
    nlohmann::ordered_json paymentRow(const QString &method, double amount) const;

    // Applies a change of the payment choice or of the cart's offer fields in one rebuild, starts
    // the settling count again and asks for a new quote.
    void restate(const std::function<void(State &)> &change);

    // A payment method tile.
    Q_INVOKABLE void pick(const QString &method);
    // "Split between cash and card" / "Single payment"; turning it off empties the card part.
    Q_INVOKABLE void setSplit(bool split);
    // Every edit of the split's card part is quoted again.
    Q_INVOKABLE void setSplitCard(const QString &text);
    // The card's first digits go to the cart, and are quoted, at 6 digits or when emptied.
    Q_INVOKABLE void setCardBin(const QString &text);
    // Fields that do not change the price.
    Q_INVOKABLE void setReceived(const QString &text);
    Q_INVOKABLE void setReference(const QString &text);
    Q_INVOKABLE void setSalaryAmount(const QString &text);
    Q_INVOKABLE void setPromoCode(const QString &text);
    Q_INVOKABLE void pickAccount(qint64 accountId);
    Q_INVOKABLE void pickSplitCardAccount(qint64 accountId);
    // "Exact" and the note buttons: the amount as plain digits, decimals only when not whole.
    Q_INVOKABLE void putReceived(double amount);
    // An offer chip: picks the offer, or declines every offer when it is the one applied; nothing
    // while offers may not be picked.
    Q_INVOKABLE void tapOffer(qint64 offerId);
    // "Choose" / "Change": asks for the free item over `dialogHost` and quotes the choice.
    Q_INVOKABLE void chooseFreeItem();
    // "Apply" or Enter: the typed code goes to the cart; nothing while the cart has a manual
    // discount.
    Q_INVOKABLE void applyPromo();
    // "Clear": empties the box and the cart's code.
    Q_INVOKABLE void clearPromo();
    // Neither asks for a new quote: the value travels with the sale.
    Q_INVOKABLE void setDispatch(bool dispatch);
    Q_INVOKABLE void setSendToAuthority(bool send);
    // Saves the sale; nothing unless Charge may be pressed.
    Q_INVOKABLE void charge();
    // The paid view's "Print again" and "Kitchen slip again"; the kitchen prints only what failed.
    Q_INVOKABLE void printReceipt();
    Q_INVOKABLE void printKitchen();

    // The quote cycle; returns when its request has ended.
    QCoro::Task<> requote();
    // Saves the sale with the approvals given; returns when the save and any approval retry ended.
    QCoro::Task<> save(std::optional<QString> creditApproval = std::nullopt,
                       std::optional<QString> removeApproval = std::nullopt);

    // Whether the focused text field takes letters (none focused, or a numeric one: false).
    static bool typingLetters();

signals:
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The answer a key event gives the fiscal question, when the sheet takes it now; never a key
    // that came inside a scanner's burst of keys.
    std::optional<bool> fiscalKeyAnswer(const QKeyEvent &event, bool insideScanBurst) const;
    // Follows the keys as a scanner's burst would come, to tell whether this key is part of one.
    bool keyInsideScanBurst(const QKeyEvent &event);
    // Opens the free item sheet and quotes the choice, when the sheet is still open.
    QCoro::Task<> askFreeItem();
    void pickInto(State &state, const QString &method) const;
    // The payment mix sent with a quote; notes the total it was worked out on.
    PaymentAmounts mix();
    // Prices the cart on the till after the service could not be reached; false when this till
    // may not, and the failure stands.
    bool quoteHere(const Cart &cart, const PaymentAmounts &payments);
    bool unsettled() const;
    void settle();
    // The client UUID of this sale: a recalled parked order's own, else one kept while the cart's
    // order stays the same.
    QString saleUuidFor(const Cart &cart, std::int64_t branchId);
    nlohmann::ordered_json saveBody(const Cart &cart, std::int64_t branchId, const PayQuote &quote,
                                    const QString &clientUuid, const std::optional<QString> &creditApproval,
                                    const std::optional<QString> &removeApproval) const;
    QCoro::Task<std::optional<Approval>> askApproval(ApprovalAction action, std::int64_t branchId,
                                                     QString reason);
    void showPaying();
    void publish(State next);
    // Follows the prints of this sheet's sale, whoever started them.
    void followPrints();
    void receiptEnded(const PrintOutcome &outcome);
    void kitchenEnded(const QList<PrintOutcome> &outcomes);
    // The sale held on the till: the paid view, the customer display.
    void heldHere(const HeldHere &held, const PayQuote &quote);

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
    // Quote cycles started; only the latest may change the state.
    std::uint64_t m_cycles = 0;
    std::optional<QString> m_saleUuid;
    // The cart's order the UUID was made for.
    std::string m_saleUuidKey;
};
