/*
 * Folds a sheet's closing and its destruction into one done() signal; ended() is asked after
 * opening, since the sheet may already be over.
 */
#include "app/sheet_end.h"

#include <qcoro/qcorosignal.h>

SheetEnd::SheetEnd(QObject *sheet) {
    connect(sheet, SIGNAL(closed()), this, SLOT(finish()));
    connect(sheet, &QObject::destroyed, this, &SheetEnd::finish);
}

void SheetEnd::finish() {
    if (m_ended) return;
    m_ended = true;
    emit done();
}

QCoro::Task<> openUntilEnded(QObject *sheet) {
    SheetEnd end(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    if (!end.ended()) co_await qCoro(&end, &SheetEnd::done);
}
