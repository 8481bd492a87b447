#pragma once

// The number of digits of a manager PIN, following the menu bundle in use: 4 until a bundle has
// loaded, else the bundle's "approvals.pin_length" (see `pinLengthFrom`).

#include "app/registry.h"
#include "features/pos/menu_bundle.h"

#include <QObject>

#include <cstdint>

class PinLength : public QObject {
    Q_OBJECT
    Q_PROPERTY(int digits READ digits NOTIFY changed)
public:
    explicit PinLength(BundleHolder &bundle, QObject *parent = nullptr);

    int digits() const { return m_digits; }

signals:
    void changed();

private:
    void recompute();

    BundleHolder &m_bundle;
    int m_digits = 4;
};

inline const Provider<PinLength> pinLengthProvider{
    "pinLength", [](Registry &r) { return std::make_unique<PinLength>(r.read(bundleProvider)); }};
