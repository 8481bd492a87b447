#pragma once

// A print service on a till of the fake service whose jobs are recorded instead of printed.

#include "core/tavrilo_api.h"
#include "features/printing/print_service.h"
#include "support/fake_service_till.h"
#include "support/manual_clock.h"
#include "support/recording_transport.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

// Bytes as the service's print answers carry them.
inline QString base64(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

struct PrintingTill {
    FakeServiceTill till;
    std::shared_ptr<TransportScript> script = std::make_shared<TransportScript>();
    std::unique_ptr<PrintService> service;

    // `at` sets the till's clock first, for tests that print a moment.
    explicit PrintingTill(QList<LocalPrinter> printers, std::optional<UtcTime> at = std::nullopt) {
        if (at) till.clock->set(*at);
        service = std::make_unique<PrintService>(till.registry->read(apiProvider), std::move(printers),
                                                 RecordingTransport::factory(script), *till.clock);
    }

    // "printer id xcopies" of every job sent.
    QStringList sent() const {
        QStringList out;
        for (const auto &job : script->jobs)
            out.append(job.printerId + QStringLiteral(" x") + QString::number(job.copies));
        return out;
    }
};
