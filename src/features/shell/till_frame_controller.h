#pragma once

// What the frame of the till shows around the browser and the cart: the top bar, the status strip,
// the navigation rail and the compact cart strip read who is signed in, whether the till is online,
// the outbox, the drawer, the menu's state and the cart from here. It keeps nothing of its own:
// every change of what it follows is one stateChanged(), and the getters read the registry afresh.
//
// While it lives it also keeps the branch's default order type applied to the cart.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>

class TillFrameController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool offline READ offline NOTIFY stateChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString roleLine READ roleLine NOTIFY stateChanged)
    Q_PROPERTY(QString identity READ identity NOTIFY stateChanged)
    // The outbox: sales and rounds still to go up, and those the service did not take as sent.
    Q_PROPERTY(int pending READ pending NOTIFY stateChanged)
    Q_PROPERTY(int needsAttention READ needsAttention NOTIFY stateChanged)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY stateChanged)
    // The shop requires drawers and the till knows its terminal.
    Q_PROPERTY(bool drawersKept READ drawersKept NOTIFY stateChanged)
    Q_PROPERTY(bool drawersRequired READ drawersRequired NOTIFY stateChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY stateChanged)
    Q_PROPERTY(QString drawerText READ drawerText NOTIFY stateChanged)
    // Delivery is among the order types the branch takes.
    Q_PROPERTY(bool dispatches READ dispatches NOTIFY stateChanged)
    // The signed-in user may move cash in and out of the drawer open here.
    Q_PROPERTY(bool movesCash READ movesCash NOTIFY stateChanged)
    // The signed-in user may pay suppliers.
    Q_PROPERTY(bool paysSuppliers READ paysSuppliers NOTIFY stateChanged)
    // "loading", "failed" or "loaded".
    Q_PROPERTY(QString menuStatus READ menuStatus NOTIFY stateChanged)
    Q_PROPERTY(QString menuError READ menuError NOTIFY stateChanged)
    // What the till shows for the menu: "loading" until a first fetch has settled, then "loaded" or
    // "failed" as the latest settled fetch ended. A fetch again keeps the view it had until it
    // settles, so a refresh does not take the selling frame (and the cart sheet) down meanwhile.
    Q_PROPERTY(QString menuView READ menuView NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    // The till's branch: its terminal's, or nothing without a terminal.
    Q_PROPERTY(QVariant branchId READ branchId NOTIFY stateChanged)
    Q_PROPERTY(bool cartEmpty READ cartEmpty NOTIFY stateChanged)
    Q_PROPERTY(qint64 itemCount READ itemCount NOTIFY stateChanged)
    Q_PROPERTY(double itemsTotal READ itemsTotal NOTIFY stateChanged)
    Q_PROPERTY(QString cartCaption READ cartCaption NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
public:
    // The menu error's second line for a failure without a sentence of its own.
    static inline const QString menuUnreadableText = QStringLiteral("The menu could not be read.");

    // On the registry of the current generation.
    explicit TillFrameController(QObject *parent = nullptr);

    bool offline() const;
    bool hasSession() const;
    QString title() const;
    QString roleLine() const;
    QString identity() const;
    int pending() const;
    int needsAttention() const;
    QString waitingText() const;
    bool drawersKept() const;
    bool drawersRequired() const;
    bool drawerOpen() const;
    QString drawerText() const;
    bool dispatches() const;
    bool movesCash() const;
    bool paysSuppliers() const;
    QString menuStatus() const;
    QString menuError() const;
    QString menuView() const { return m_menuView; }
    QString symbol() const;
    QVariant branchId() const;
    bool cartEmpty() const;
    qint64 itemCount() const;
    double itemsTotal() const;
    QString cartCaption() const;
    bool refreshing() const { return m_refreshing; }

    // "Try again" under the menu error: the bundle is fetched again.
    Q_INVOKABLE void retryMenu();
    // "Refresh menu": fetches again and tells the cashier how that went.
    Q_INVOKABLE void refreshMenu();
    // The drawer button and cell: over `context`'s window, the open-drawer sheet when no drawer is
    // open, else the close-drawer sheet. Answers false when there is no window to show it on.
    Q_INVOKABLE bool openDrawerSheet(QQuickItem *context);

signals:
    void stateChanged();

private:
    Registry *registry() const;
    void followMenu();
    QCoro::Task<> refreshing(Registry &registry);

    QPointer<Registry> m_registry;
    bool m_refreshing = false;
    QString m_menuView = QStringLiteral("loading");
    // The failure the menu error was worked out for, and its sentence.
    std::exception_ptr m_menuFailure;
    QString m_menuError;
};
