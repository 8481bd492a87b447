#include "features/auth/pin_length.h"

#include "features/auth/approvals.h"

PinLength::PinLength(BundleHolder &bundle, QObject *parent) : QObject(parent), m_bundle(bundle) {
    connect(&m_bundle, &BundleHolder::changed, this, &PinLength::recompute);
    recompute();
}

void PinLength::recompute() {
    const auto held = m_bundle.value();
    const int next = int(pinLengthFrom(held ? std::optional(held->data) : std::nullopt));
    if (next == m_digits) return;
    m_digits = next;
    emit changed();
}
