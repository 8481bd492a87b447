#pragma once

// Mirrors the cart to the customer-facing display while the till's selling frame is shown: a
// picture of the cart (and of the menu it was rung from) on every change of either, in the brand's
// colours. Made and destroyed with the frame, so nothing is mirrored once the frame has gone.

#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class CustomerDisplayBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    // On the registry of the current generation; sends the first picture at once.
    explicit CustomerDisplayBridge(QObject *parent = nullptr);

private:
    void mirror();

    QPointer<Registry> m_registry;
};
