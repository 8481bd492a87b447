#pragma once

// The logic of "Open orders": the board of every order placed and not yet paid (parked on this
// till, held or confirmed on the service, or remembered from the last good read), and the actions
// of its cards: recall into the cart, the pre-payment bill, dropping a parked table and voiding a
// service order with a manager's approval.
//
// Reads are numbered: only the latest one started sets the board, so a read begun before a void
// and answered after the read that follows the void never brings the voided order back.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "features/auth/approvals.h"
#include "features/sales/tables_board.h"
#include "features/sales/tables_models.h"
#include "screen_kit/notices/notice_tone.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Menu;

// Asks a manager; none when the dialog was cancelled.
using AskTablesApproval = std::function<QCoro::Task<std::optional<Approval>>(
    ApprovalAction action, std::int64_t branchId, QString reason)>;

// What the screen is opened with, beside the registry.
struct TablesScreenParts {
    // The menu recalled orders are read against; none takes the current one.
    std::shared_ptr<const Menu> menu{};
    // None: the manager PIN dialog on the controller's `dialogHost`.
    AskTablesApproval askApproval{};
};

class TablesScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // Replaces the board when the list was not read; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // Above the board when it is an offline copy; empty otherwise.
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(bool hasOrders READ hasOrders NOTIFY stateChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY stateChanged)
    Q_PROPERTY(TablesLanesModel *lanes READ lanes CONSTANT)
    // Where the manager PIN dialog opens.
    Q_PROPERTY(QQuickItem *dialogHost READ dialogHost WRITE setDialogHost NOTIFY stateChanged)
public:
    static inline const QString dropPrivilegedRoles[] = {
        QStringLiteral("company_owner"), QStringLiteral("branch_manager"), QStringLiteral("platform_admin")};
    static inline const QString voidNeedsInternetText = QStringLiteral(
        "Declining a placed table needs the internet — the order lives on the server. The till can still "
        "take a sale without it.");
    static inline const QString approvalWithoutTokenText = QStringLiteral(
        "Declining a placed table needs the internet. Try again once the till is back online.");

    // On the registry of the current generation, with the current menu.
    explicit TablesScreenController(QObject *parent = nullptr);
    TablesScreenController(Registry &registry, TablesScreenParts parts, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    QString notice() const { return m_notice.value_or(QString()); }
    bool hasOrders() const { return !m_orders.empty(); }
    QString currencySymbol() const;
    TablesLanesModel *lanes() { return &m_lanes; }
    QQuickItem *dialogHost() const { return m_dialogHost; }
    void setDialogHost(QQuickItem *host);

    const std::vector<OpenOrderEntry> &orders() const { return m_orders; }

    // "Refresh" and "Try again"; the screen calls it once shown.
    Q_INVOKABLE void load();
    // "Recall": asks first (`recallAsked`) when the cart holds lines that recalling would lose,
    // else takes the order at once.
    Q_INVOKABLE void recall(const QString &key);
    // "Recall anyway", or a recall that needs no question.
    Q_INVOKABLE void take(const QString &key);
    Q_INVOKABLE void printBill(const QString &key);
    // "Reprint kitchen slip": the order's kitchen slips in their sheet, on `dialogHost`.
    Q_INVOKABLE void reprintKitchen(const QString &key);
    // "Drop it" of a table parked on this till.
    Q_INVOKABLE void drop(const QString &key);
    // "Decline order" of a service order, with the reason typed.
    Q_INVOKABLE void decline(const QString &key, const QString &reason);

signals:
    void stateChanged();
    // The question before a recall replaces the cart: "Clear this order first?" with this text.
    void recallAsked(const QString &key, const QString &text);
    // The order is in the cart: the screen leaves.
    void closeRequested();

private:
    void follow();
    bool live() const;
    std::int64_t branchId() const;
    const OpenOrderEntry *entryOf(const QString &key) const;
    void refresh();
    void say(const QString &text, NoticeTone tone);
    QCoro::Task<std::optional<Approval>> askApproval(QString reason);

    QCoro::Task<> runLoad();
    QCoro::Task<> runTake(OpenOrderEntry entry);
    QCoro::Task<> runPrintBill(OpenOrderEntry entry);
    QCoro::Task<> runDrop(OpenOrderEntry entry);
    QCoro::Task<> runVoid(OpenOrderEntry entry, QString reason, std::optional<QString> token);

    QPointer<Registry> m_registry;
    TablesScreenParts m_parts;
    QPointer<QQuickItem> m_dialogHost;
    std::vector<OpenOrderEntry> m_orders;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    // A read applies its list only while it is still the latest.
    LatestAnswer m_reads;
    TablesLanesModel m_lanes;
};
