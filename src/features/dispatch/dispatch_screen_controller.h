#pragma once

// The logic of the dispatch board: reading the branch's deliveries (or, without the service, the
// last board read and this till's own work laid over it), the steps of each card, live or queued
// in the outbox, "Delivered" taking the money through the pay sheet, and the riders' cash with its
// settlement.
//
// Each read takes a ticket: an answer that comes back after a later read has already published is
// dropped, so a slow poll never puts back a board older than the one on screen. Each card has its
// own busy mark: a tap on a card whose step is still running does nothing, so a step is never
// posted twice.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "features/dispatch/dispatch_records.h"
#include "screen_kit/keyed_rows.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// One card of a lane: the controller's card map under the card's key. On the whole board's list a
// lane without cards stands as one row of its own carrying the lane's hint and no card.
struct DeliveryCardRow {
    QString key;
    QVariantMap order;
    int lane = 0;
    QString hint;

    bool operator==(const DeliveryCardRow &) const = default;
};

// What a card shows of its order. A new board keeps the map of each card whose facts are as they
// were, so a poll makes (and compares) maps only for the cards that changed.
struct DeliveryCardFacts {
    QString orderNo;
    QString status;
    double total = 0;
    std::optional<QString> customerName;
    std::optional<QString> address;
    std::optional<QString> areaLabel;
    std::optional<QString> rider;
    std::optional<QString> failureReason;
    std::optional<QString> pushError;
    std::optional<int> lateMinutes;
    int queued = 0;
    bool local = false;
    bool isLate = false;
    bool busy = false;

    static DeliveryCardFacts of(const DeliveryOrder &order, bool busy);
    bool operator==(const DeliveryCardFacts &) const = default;
};

// The cards of one lane, or of the whole board lane after lane. A new board changes only the cards
// that changed, so a poll does not make every card of the board again.
class DeliveryCardsModel : public KeyedRows<DeliveryCardRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the dispatch board's controller holds it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { OrderRole = Qt::UserRole + 1, LaneRole, HintRole };
    using KeyedRows::KeyedRows;
    int count() const { return rowCount(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The rows of a new board; the count is told once it has changed, not at each row put in or
    // taken out, so a first board of hundreds of cards moves what shows its count once.
    void show(std::vector<DeliveryCardRow> rows);

signals:
    void countChanged();
};

class DispatchScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY stateChanged)
    Q_PROPERTY(bool hasCards READ hasCards NOTIFY stateChanged)
    // The notice over an offline board; empty while the board is live.
    Q_PROPERTY(QString offlineNotice READ offlineNotice NOTIFY stateChanged)
    // Branch, business date and the late count, upper-case; empty until a business date is known.
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY stateChanged)
    Q_PROPERTY(int lateCount READ lateCount NOTIFY stateChanged)
    // Four lanes: {title, hint, cards: [card maps]}.
    Q_PROPERTY(QVariantList lanes READ lanes NOTIFY stateChanged)
    // The same four lanes for the screen, made once: {title, hint, cards: a DeliveryCardsModel}.
    Q_PROPERTY(QVariantList laneModels READ laneModels CONSTANT)
    // Every lane's cards in one list, lane after lane, for a board whose lanes stand one under
    // another; an empty lane is a row holding its hint.
    Q_PROPERTY(DeliveryCardsModel *boardCards READ boardCards CONSTANT)
    // The riders' cash section: shown only on a live board whose service allows settling.
    Q_PROPERTY(bool showsCash READ showsCash NOTIFY stateChanged)
    // Told only when the rows differ, so a change elsewhere on the board does not make the riders'
    // cash again.
    Q_PROPERTY(QVariantList cashRows READ cashRows NOTIFY cashRowsChanged)
    // {id, name} maps for the pick dialogs.
    Q_PROPERTY(QVariantList riders READ riders NOTIFY stateChanged)
    Q_PROPERTY(QVariantList reasons READ reasons NOTIFY stateChanged)
    Q_PROPERTY(QString riderEmptyText READ riderEmptyText CONSTANT)
    Q_PROPERTY(QString reasonEmptyText READ reasonEmptyText CONSTANT)
    // Where the pay sheet opens over.
    Q_PROPERTY(QQuickItem *dialogHost READ dialogHost WRITE setDialogHost NOTIFY stateChanged)
public:
    static inline const QString notPairedError =
        QStringLiteral("This device is not paired to a branch, so it has no floor to show.");
    static inline const QString emptyRidersText =
        QStringLiteral("No riders are on this branch. Add one under Employees, ticked as a rider.");
    static inline const QString emptyReasonsText =
        QStringLiteral("No failure reasons are set up. Add them under Delivery failures.");
    static inline const QString unknownStepError = QStringLiteral("This step is not one the till can send.");
    static inline const QString unknownCountMessage = QStringLiteral(
        "No answer came back, so it is not known whether this count was recorded. Look at the rider's "
        "row under Riders' cash: counted in again with the same amount, it is never recorded twice.");
    static constexpr int reloadEveryMs = 15'000;

    // On the registry of the current generation.
    explicit DispatchScreenController(QObject *parent = nullptr);
    explicit DispatchScreenController(Registry &registry, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(m_readError.value_or(QString())); }
    bool offline() const { return m_offline; }
    bool hasCards() const { return !m_orders.empty(); }
    QString offlineNotice() const;
    QString metaLine() const;
    int lateCount() const { return m_lateCount; }
    QVariantList lanes() const;
    QVariantList laneModels();
    DeliveryCardsModel *boardCards() { return &m_boardCards; }
    bool showsCash() const { return !m_offline && m_settleEnabled && !m_runs.empty(); }
    QVariantList cashRows() const { return m_cashRows; }
    QVariantList riders() const;
    QVariantList reasons() const;
    QString riderEmptyText() const { return emptyRidersText; }
    QString reasonEmptyText() const { return emptyReasonsText; }
    QQuickItem *dialogHost() const { return m_dialogHost; }
    void setDialogHost(QQuickItem *host);

    const std::vector<DeliveryOrder> &orders() const { return m_orders; }
    const std::vector<RiderRun> &runs() const { return m_runs; }
    const std::vector<Rider> &riderList() const { return m_riders; }
    const std::vector<Rider> &reasonList() const { return m_reasons; }
    std::optional<QString> businessDate() const { return m_businessDate; }
    std::optional<QDateTime> snapshotAt() const { return m_snapshotAt; }
    bool settleEnabled() const { return m_settleEnabled; }
    bool isBusy(const QString &key) const { return m_busy.contains(key); }

    // The pickers and the board at once, then a quiet reload every 15 s. The screen calls it once
    // shown.
    Q_INVOKABLE void start();
    // "Refresh" and "Try again".
    Q_INVOKABLE void load() { startLoad(false); }
    Q_INVOKABLE void reloadQuietly() { startLoad(true); }

    // The card's steps; a card whose step still runs takes none. A rider or reason is given by its
    // "id" text from the picker; one that names none takes no step.
    Q_INVOKABLE void assign(const QString &key, const QString &riderId);
    Q_INVOKABLE void unassign(const QString &key);
    Q_INVOKABLE void sendOut(const QString &key);
    Q_INVOKABLE void fail(const QString &key, const QString &reasonId);
    // Marks it delivered, then (after `deliverAsked` when the cart holds a sale of its own) loads
    // it into the cart and opens the pay sheet.
    Q_INVOKABLE void deliver(const QString &key);
    // "Take the money" after `deliverAsked`.
    Q_INVOKABLE void takeMoney(const QString &key);
    // "Send again" of a card whose queued step the service refused.
    Q_INVOKABLE void sendAgain(const QString &key);
    // "Drop" of that card, once confirmed: the refused step is thrown away and the card's later
    // steps, which waited behind it, go up.
    Q_INVOKABLE void dropRefused(const QString &key);
    // The settle sheet's result for a rider, given by the row's "riderId" text.
    Q_INVOKABLE void settle(const QString &riderId, double counted, const QString &notes);

    // The step itself, for tests: the service's order map when it went live, an empty map when it
    // was queued, none when it was refused or the card is busy or unknown.
    QCoro::Task<std::optional<nlohmann::ordered_json>>
    act(QString key, QString action, std::optional<Rider> rider = {}, std::optional<Rider> reason = {});
    QCoro::Task<> runLoad(bool quiet);
    QCoro::Task<> runPickers();
    QCoro::Task<> runSettle(std::int64_t riderId, double counted, QString notes);

signals:
    void stateChanged();
    void cashRowsChanged();
    // The question before a delivered order's money replaces the cart: "Clear this order first?".
    void deliverAsked(const QString &key, const QString &text);
    // A load's board (or its refusal) is on screen: it comes as soon as the board's answer is in,
    // before the riders' cash and the board kept for later.
    void loaded();

private:
    // What a rider's count is held under while its outcome is unknown.
    static QString countOutcomeKey(std::int64_t riderId);
    // The rider's count whose outcome is not known, if one is kept on the till.
    std::optional<double> unansweredCount(std::int64_t riderId) const;
    // The figures of the counts kept on the till for these riders.
    QCoro::Task<std::map<std::int64_t, double>> unansweredCounts(std::vector<RiderRun> runs);
    void follow();
    bool live() const;
    std::int64_t branchId() const;
    const DeliveryOrder *cardOf(const QString &key) const;
    void startLoad(bool quiet);
    // The cards laid into their lanes, then `changed`.
    void publish();
    // Tells the screen its state changed, and the riders' cash rows when they did.
    void changed();
    QVariantList makeCashRows() const;
    void say(const QString &text, int tone);

    // True when the service gave the list; else the menu bundle's stands in.
    QCoro::Task<bool> fillPickList(QCoro::Task<nlohmann::ordered_json> asking,
                                   std::vector<Rider> DispatchScreenController::*list, const char *bundleKey);
    QCoro::Task<> readRiders();
    QCoro::Task<DispatchLocalWork> localWork(std::int64_t branch);
    // This controller has written to the till's own work: the last read of it no longer stands in.
    void localWorkWritten();
    QCoro::Task<> reloadAfterStep(QString key);
    QCoro::Task<> runStep(QString key, QString action, std::optional<Rider> rider,
                          std::optional<Rider> reason);
    QCoro::Task<> runFail(QString key, std::int64_t reasonId);
    QCoro::Task<> runDeliver(QString key);
    QCoro::Task<> takeMoneyFor(DeliveryOrder order, nlohmann::ordered_json delivered);
    QCoro::Task<> runSendAgain(std::int64_t eventId, bool dropping);

    QPointer<Registry> m_registry;
    QPointer<QQuickItem> m_dialogHost;
    std::array<DeliveryCardsModel, 4> m_laneCards;
    DeliveryCardsModel m_boardCards;
    QTimer m_ticker;
    bool m_started = false;

    std::vector<DeliveryOrder> m_orders;
    std::vector<RiderRun> m_runs;
    std::vector<Rider> m_riders;
    // The last read of the riders failed: the next poll reads them again.
    bool m_ridersUnread = false;
    std::vector<Rider> m_reasons;
    std::optional<QString> m_businessDate;
    int m_lateCount = 0;
    bool m_settleEnabled = false;
    bool m_offline = false;
    std::optional<QDateTime> m_snapshotAt;
    bool m_loading = true;
    std::set<QString> m_busy;
    // What the cashier's last step or count came to, kept until they act again, and apart from it
    // what the last board read said: a read ends after a count as often as before it, and clears
    // only its own sentence. The cashier acting again clears both.
    std::optional<QString> m_error;
    std::optional<QString> m_readError;
    // By rider, the figure of a count whose outcome is not known, as last read or sent.
    std::map<std::int64_t, double> m_unanswered;
    QVariantList m_cashRows;
    // Each card on the board by its key: the facts its map was made of, and the map.
    struct KeptCard {
        DeliveryCardFacts facts;
        QVariantMap map;
    };
    QHash<QString, KeptCard> m_cards;

    // Which load's board still counts: a board goes up unless a later load's is up already, and
    // what follows a board shown (the riders' cash, the board kept, the till's work laid again)
    // counts only while that board is the one up.
    LatestAnswer m_loads;
    // This till's work as last read, laid over a new board while it is read again; none once this
    // controller has written to it. Writes are counted, so a read begun before one is not kept.
    std::optional<DispatchLocalWork> m_localWork;
    std::uint64_t m_localWrites = 0;
    // Delivered orders waiting for "Take the money", by card key, with the service's answer.
    std::map<QString, std::pair<DeliveryOrder, nlohmann::ordered_json>> m_awaitingMoney;
};
