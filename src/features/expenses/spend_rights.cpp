/*
 * Passes the two derived rights on to QML: a change of either raises the one changed signal, and
 * the getters read the registry again.
 */
#include "features/expenses/spend_rights.h"

#include "features/expenses/spend.h"

SpendRights::SpendRights(QObject *parent) : QObject(parent), m_registry(Registry::currentOrNull()) {
    Registry *r = registry();
    if (!r) return;
    connect(&r->read(mayRecordSpendProvider), &DerivedValueBase::changed, this, &SpendRights::changed);
    connect(&r->read(mayPaySuppliersProvider), &DerivedValueBase::changed, this, &SpendRights::changed);
}

// Null once the registry is gone or torn down; the getters then answer false, and the constructor
// connects nothing.
Registry *SpendRights::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

bool SpendRights::mayRecord() const {
    Registry *r = registry();
    return r && r->read(mayRecordSpendProvider).value();
}

bool SpendRights::mayPaySuppliers() const {
    Registry *r = registry();
    return r && r->read(mayPaySuppliersProvider).value();
}
