/*
 * Gives a QML dialog the fixed facts of one update and the calls behind its buttons; the
 * properties are CONSTANT, so another update needs another controller.
 */
#pragma once

#include "features/support/app_update.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// The controller of the details dialog: the answer it was opened for.
class UpdateDetailsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showUpdateDetails")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(bool fromStore READ fromStore CONSTANT)
public:
    explicit UpdateDetailsController(AppUpdate update, QObject *parent = nullptr);

    QString title() const;
    QString text() const;
    // An absent link reaches QML as an empty string.
    QString url() const { return m_update.url.value_or(QString()); }
    bool fromStore() const;

    Q_INVOKABLE void download(QQuickItem *context);
    Q_INVOKABLE void openStore(QQuickItem *context);
    Q_INVOKABLE void copyLink();

signals:
    void closeRequested();

private:
    // Set in the constructor and not changed afterwards, which the CONSTANT properties rely on.
    AppUpdate m_update;
};
