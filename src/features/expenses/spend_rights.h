#pragma once

// The two expense rights for the till's navigation: whether the Expenses and the Suppliers places
// are offered. It keeps nothing of its own and reads the registry afresh on every change.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class SpendRights : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool mayRecord READ mayRecord NOTIFY changed)
    Q_PROPERTY(bool mayPaySuppliers READ mayPaySuppliers NOTIFY changed)
public:
    // On the registry of the current generation.
    explicit SpendRights(QObject *parent = nullptr);

    bool mayRecord() const;
    bool mayPaySuppliers() const;

signals:
    void changed();

private:
    Registry *registry() const;

    QPointer<Registry> m_registry;
};
