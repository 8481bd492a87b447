#pragma once

// The print service of the current printer list. A new service is built with every list the
// printer list publishes; code that prints right after a change loads the list first and then
// takes the service.

#include "core/registry.h"
#include "features/printing/print_service.h"

#include <QObject>

#include <memory>

class LocalPrinters;
class Spooler;

class CurrentPrintService : public QObject {
    Q_OBJECT
public:
    CurrentPrintService(TavriloApi &api, LocalPrinters &printers, std::shared_ptr<Spooler> spooler,
                        const DeviceClock &clock, QObject *parent = nullptr);

    // Shared: an operation still running keeps the service it started on after a new one is built.
    std::shared_ptr<PrintService> service() const { return m_service; }

private:
    void rebuild();

    TavriloApi &m_api;
    LocalPrinters &m_printers;
    std::shared_ptr<Spooler> m_spooler;
    const DeviceClock &m_clock;
    std::shared_ptr<PrintService> m_service;
};

std::unique_ptr<CurrentPrintService> buildCurrentPrintService(Registry &registry);
inline const Provider<CurrentPrintService> printServiceProvider{"printService", buildCurrentPrintService};
