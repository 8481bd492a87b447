/*
 * Keeps a PrintService that matches the present list of printers, building a new one whenever the
 * list changes.
 */
#include "features/printing/current_print_service.h"

#include "core/device_clock.h"
#include "core/tavrilo_api.h"
#include "features/printing/local_printers.h"
#include "platform/spooler.h"

CurrentPrintService::CurrentPrintService(TavriloApi &api, LocalPrinters &printers,
                                         std::shared_ptr<Spooler> spooler, const DeviceClock &clock,
                                         QObject *parent)
    : QObject(parent), m_api(api), m_printers(printers), m_spooler(std::move(spooler)), m_clock(clock) {
    // Built before connecting, so there is a service from the start and not only after the first
    // change.
    rebuild();
    connect(&m_printers, &LocalPrinters::printersChanged, this, &CurrentPrintService::rebuild);
}

void CurrentPrintService::rebuild() {
    // The service is replaced, not altered: a holder of the old pointer keeps the old printers.
    // The lambda owns a share of the spooler, so it does not depend on this object.
    m_service = std::make_shared<PrintService>(
        m_api, m_printers.printers(),
        [spooler = m_spooler](const LocalPrinter &printer) { return transportFor(printer, spooler); },
        m_clock);
}

std::unique_ptr<CurrentPrintService> buildCurrentPrintService(Registry &registry) {
    return std::make_unique<CurrentPrintService>(
        registry.read(apiProvider), registry.read(localPrintersProvider), registry.read(spoolerProvider),
        registry.read(deviceClockProvider));
}
