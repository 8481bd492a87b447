#pragma once

// Awaiting a QML sheet (a popup with a closed() signal) until it ends.

#include <QObject>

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

// Opens `sheet` and returns when it has closed or been destroyed.
QCoro::Task<> openUntilEnded(QObject *sheet);
