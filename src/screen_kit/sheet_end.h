#pragma once

// Awaiting a QML sheet (a popup with a closed() signal) until it ends.

#include <QObject>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The sheet's end, whichever comes first (closed, or taken away with its window), as one signal.
class SheetEnd : public QObject {
    Q_OBJECT
public:
    explicit SheetEnd(QObject *sheet);
    bool ended() const { return m_ended; }

signals:
    void done();

private slots:
    void finish();

private:
    bool m_ended = false;
};

class QQuickItem;

// Makes the module's sheet `file` over `context`'s window (the window's content its parent), with
// `properties` besides; null, with a warning naming `what`, when it cannot be made.
QObject *makeSheet(QQuickItem *context, const QString &file, QVariantMap properties, const char *what);

// Opens `sheet` and returns when it has closed or been destroyed.
QCoro::Task<> openUntilEnded(QObject *sheet);
