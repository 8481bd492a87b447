#pragma once

// The computer's print spooler: the printers it knows, the state of one, and raw jobs written to
// it byte for byte. It stands where the Windows spooler stood; every call blocks, so callers run
// them on a background worker. Stateless: one shared instance serves every caller, also a job
// still running after its registry generation has gone.

#include "core/registry.h"
#include "platform/printer_status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Spooler {
public:
    virtual ~Spooler() = default;

    // The printer names, in the print system's order; empty when it cannot be asked.
    virtual QStringList printers() const = 0;
    virtual std::optional<QString> defaultPrinter() const = 0;
    // Never `ready`: a printer with no trouble to report is `unknown`.
    virtual PrinterStatus probe(const QString &name) const = 0;
    // One raw job per copy, titled "Tavrilo receipt" (with " i/n" from two copies on). Throws
    // PrintFailure; a job that fails is withdrawn and ends the run.
    virtual void write(const QString &name, const QByteArray &bytes, int copies) const = 0;

    // The title of copy `index` (from 1) of `copies`.
    static QString jobTitle(int index, int copies);
};

std::shared_ptr<Spooler> buildSystemSpooler();

// Shared, so that a job on its worker keeps the spooler after the registry has let it go.
inline const Provider<std::shared_ptr<Spooler>> spoolerProvider{
    "spooler", [](Registry &) { return std::make_unique<std::shared_ptr<Spooler>>(buildSystemSpooler()); }};
