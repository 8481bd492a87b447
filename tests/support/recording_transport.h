#pragma once

// Transports that print nowhere: each job is written to a shared log, and a test can script a
// printer's failure or state by the printer's id. The print service takes `factory()` in place of
// the real transports.

#include "features/printing/print_service.h"
#include "features/printing/transport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct RecordedJob {
    QString printerId;
    QByteArray bytes;
    int copies = 0;
};

struct TransportScript {
    QList<RecordedJob> jobs;
    // Transports made, by printer id, whether or not they were used.
    QStringList made;
    QHash<QString, PrintFailure> sendFailures;
    QHash<QString, PrinterStatus> states;
    QHash<QString, PrintFailure> probeFailures;
};

class RecordingTransport final : public PrinterTransport {
public:
    RecordingTransport(std::shared_ptr<TransportScript> script, QString printerId)
        : m_script(std::move(script)), m_printerId(std::move(printerId)) {}

    QCoro::Task<> send(QByteArray bytes, int copies) override {
        if (const auto failure = m_script->sendFailures.constFind(m_printerId);
            failure != m_script->sendFailures.cend())
            throw *failure;
        m_script->jobs.append({m_printerId, std::move(bytes), copies});
        co_return;
    }

    QCoro::Task<PrinterStatus> probe() override {
        if (const auto failure = m_script->probeFailures.constFind(m_printerId);
            failure != m_script->probeFailures.cend())
            throw *failure;
        co_return m_script->states.value(m_printerId, PrinterStatus::unknown);
    }

    static PrintService::TransportFactory factory(std::shared_ptr<TransportScript> script) {
        return [script](const LocalPrinter &printer) -> std::unique_ptr<PrinterTransport> {
            script->made.append(printer.id);
            return std::make_unique<RecordingTransport>(script, printer.id);
        };
    }

private:
    std::shared_ptr<TransportScript> m_script;
    QString m_printerId;
};
