#pragma once

// Signing out of the till, from its "More" menu or from the navigation rail. With lines in the
// cart the cashier is asked first ("Leave this order?"); then the service is told and the stored
// sign-in forgotten, the cart cleared, and the final action runs: `finished()` for the boot
// screen's sign-out handler, or, from anywhere (the rail, which also stands on screens above the
// till), `leaving()` so the view returns to its first screen, then a sign-out request the boot
// screen answers.
//
// A sign-out whose service call fails for a reason other than the service leaves the cart and
// the sign-in as they were.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class SignOutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fromAnywhere READ fromAnywhere WRITE setFromAnywhere NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
public:
    explicit SignOutController(QObject *parent = nullptr);

    bool fromAnywhere() const { return m_fromAnywhere; }
    void setFromAnywhere(bool value);
    bool busy() const { return m_busy; }

    // The cashier chose "Sign out": asks first when the cart has lines, else signs out at once.
    Q_INVOKABLE void request();
    // The answer "Sign out" to the question.
    Q_INVOKABLE void confirm();

signals:
    void stateChanged();
    // Ask the question with this title and text; only "Sign out" goes on (through `confirm`).
    void confirmRequested(const QString &title, const QString &text);
    // Signed out: the boot screen's handler runs now.
    void finished();
    // Signed out from anywhere: the view returns to its first screen before the boot screen hears.
    void leaving();

private:
    Registry *registry() const;
    QCoro::Task<> signOut();

    QPointer<Registry> m_registry;
    bool m_fromAnywhere = false;
    bool m_busy = false;
};
