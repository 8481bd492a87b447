#pragma once

// The till's one control for call-centre orders: while it is on screen it keeps the poller running
// for the till's branch, lists the orders that wait, accepts one (printing the kitchen tickets the
// service sends back) or rejects one with a reason, and says what went wrong. An accept whose answer
// was lost (or was no answer of the service's) is read back from the service: when it was taken, its
// tickets print from the order; while the service cannot say, the order stays on the banner and is
// asked after at every poll. Each accept is kept in the till's database from before it goes until
// its outcome is known, so a till stopped meanwhile asks after it when its banner shows again.

#include "core/registry.h"
#include "features/kitchen_alerts/incoming_orders.h"
#include "features/kitchen_alerts/kept_accepts.h"
#include "screen_kit/keyed_rows.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

struct IncomingRow {
    QString key{};
    qint64 orderId = 0;
    QString reference{};
    QString title{};
    QString detail{};
    double total = 0;
    bool busy = false;

    bool operator==(const IncomingRow &) const = default;
};

class IncomingRowsModel : public KeyedRows<IncomingRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the incoming banner's controller holds it")
public:
    enum Role { OrderIdRole = Qt::UserRole + 1, ReferenceRole, TitleRole, DetailRole, TotalRole, BusyRole };

    using KeyedRows::KeyedRows;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class IncomingBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(IncomingRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString printNote READ printNote NOTIFY stateChanged)
    // Said when an accept or reject whose answer was lost turned out to have been taken.
    Q_PROPERTY(QString acceptedNote READ acceptedNote NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)
public:
    static inline const QString printFailedText = QStringLiteral("The kitchen ticket could not be printed.");
    // A reject is not kept on the till; an accept is kept only until what became of it is known.
    static inline const QString notAcceptedText =
        QStringLiteral("Not accepted: the service did not take it. Accept it again.");
    static inline const QString acceptUnknownText =
        QStringLiteral("Not known yet whether the order was accepted: the service did not answer. It stays "
                       "here until the service says, and its kitchen tickets print then.");
    // The service may have taken a reject it did not answer: the till reads the order back before
    // it sends that reject again.
    static inline const QString rejectUnknownText =
        QStringLiteral("Not known yet whether the order was rejected: the service did not answer. Reject it "
                       "again: the till asks the service first, and sends it only if it did not go.");
    static inline const QString notRejectedText =
        QStringLiteral("Not rejected: the service did not take it. Reject it again.");

    explicit IncomingBannerController(QObject *parent = nullptr);
    ~IncomingBannerController() override;

    IncomingRowsModel *rows() { return &m_rows; }
    int waitingCount() const { return int(m_rows.rows().size()); }
    // "1 order waiting to be accepted", "3 orders waiting to be accepted".
    QString title() const;
    QString error() const { return m_error.value_or(QString()); }
    QString printNote() const { return m_printNote.value_or(QString()); }
    QString acceptedNote() const { return m_acceptedNote.value_or(QString()); }
    bool shown() const { return waitingCount() > 0 || m_printNote.has_value() || m_acceptedNote.has_value(); }
    // "Order A-41 was accepted."
    static QString acceptedText(const QString &reference);
    // Read back after a lost answer, the order was accepted by another till, which printed its
    // tickets: none print here.
    static QString acceptedElsewhereText(const QString &reference);
    // The till stopped while the kitchen tickets of these orders were printing: they may have come
    // out or not, and only the kitchen printer shows which. "Try again" prints them.
    static QString interruptedPrintText(const QStringList &references);
    // "Order R-7 was rejected."
    static QString rejectedText(const QString &reference);
    // Read back after a reject's lost answer, the order was accepted meanwhile.
    static QString acceptedNotRejectedText(const QString &reference, bool elsewhere);

    // A row already being answered is not answered again.
    // `orderId` is a row's "orderId" text; one that is no id answers nothing.
    Q_INVOKABLE void accept(const QString &orderId);
    // `reason` is trimmed; a blank one sends nothing.
    Q_INVOKABLE void reject(const QString &orderId, const QString &reason);
    // Prints every job of the last accepted order again.
    Q_INVOKABLE void retryPrint();
    Q_INVOKABLE void dismissNote();
    Q_INVOKABLE void dismissAccepted();

signals:
    void stateChanged();

private:
    // How an accept's own request ended.
    struct AcceptOutcome {
        nlohmann::ordered_json jobs = nlohmann::ordered_json::array();
        std::optional<QString> error{};
        // The service may have taken it: read back before anything is said.
        bool unknown = false;
        // Read back after a poll, for an accept whose outcome was not known.
        bool askedAgain = false;
    };

    void tune();
    void polled();
    void rebuild();
    static QCoro::Task<> acceptOrder(QPointer<IncomingBannerController> self,
                                     QPointer<IncomingNotifier> notifier, QPointer<Registry> registry,
                                     KeptAccept kept);
    // Shows the accepts a till stopped before their outcome was known, and asks after them.
    static QCoro::Task<> restoreKept(QPointer<IncomingBannerController> self, QPointer<Registry> registry);
    void askAfter(qint64 orderId);
    static QCoro::Task<> settleAccept(QPointer<IncomingBannerController> self,
                                      QPointer<IncomingNotifier> notifier, QPointer<Registry> registry,
                                      qint64 orderId, AcceptOutcome outcome);
    // A reject whose outcome is not known is read back before it is sent again; `askOnly` reads it
    // back without sending, for one the service no longer lists as waiting.
    static QCoro::Task<> rejectOrder(QPointer<IncomingBannerController> self,
                                     QPointer<IncomingNotifier> notifier, QPointer<Registry> registry,
                                     qint64 orderId, QString reason, bool askOnly = false);
    // Printing is the till's, not the banner's: jobs go out even when the banner has gone.
    // With `acceptOf`, the jobs are an accept's, marked as printing in its kept record just before
    // they go.
    static QCoro::Task<> printJobs(QPointer<IncomingBannerController> self, QPointer<Registry> registry,
                                   nlohmann::ordered_json jobs,
                                   std::optional<qint64> acceptOf = std::nullopt);

    QPointer<Registry> m_registry;
    QPointer<IncomingNotifier> m_notifier;
    IncomingRowsModel m_rows;
    QSet<qint64> m_busy;
    std::optional<QString> m_error;
    std::optional<QString> m_printNote;
    std::optional<QString> m_acceptedNote;
    // Orders whose accept got no answer, with their row as it was: shown until the service says
    // what became of them, and a refusal of the next accept is read back too.
    QMap<qint64, IncomingRow> m_unknownAccepts;
    // Orders whose reject got no answer, with the reason it carried: read back before anything more
    // is sent for them. Nothing is lost with them at a restart: an order the reject missed waits on.
    QMap<qint64, QString> m_unknownRejects;
    nlohmann::ordered_json m_lastJobs = nlohmann::ordered_json::array();
};
