#pragma once

// The one key router of the till frame: while the item is shown in a window, it sees every key
// press of that window before the focused control does. The scan collector hears each press first
// (and never keeps it); the shortcut table then handles it or lets it pass. Repeats of a held key
// are ignored, and so is everything while a sheet or dialog stands over the till.
//
// A burst that the collector recognises goes to `onScan`. A burst that ended with Enter empties
// the search first, so the search field, which receives the same Enter next, submits nothing and
// the code is added once.
//
// While the options sheet of an item stands over the till (a cashier completing a pizza), the
// collector still hears the keys: a code scanned then waits, and is taken once the sheet has closed,
// as if it had been scanned that moment. Other sheets and dialogs get the keys to themselves.

#include "core/registry.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QKeyEvent;
class QQuickWindow;

class TillKeys : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TillKeys(QQuickItem *parent = nullptr);
    ~TillKeys() override;

    // No modal popup (a sheet, a dialog) is open in `window` and the focus is not in one.
    static bool tillIsFront(const QQuickWindow &window);

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    bool route(const QKeyEvent &event);
    void scanned(const QString &code);
    // Takes the waiting codes one after the other, each once the till is in front again.
    QCoro::Task<> takeWaiting();

    QPointer<Registry> m_registry;
    QPointer<QQuickWindow> m_window;
    bool m_enterPressed = false;
    QStringList m_waiting;
    bool m_taking = false;
};
