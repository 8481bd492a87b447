#pragma once

// The computer's print system played in memory: named printers with a state each, and every raw
// job written kept with its title, as a spooler hands them on. A printer can be made to refuse
// jobs at the start or to lose the bytes.

#include "platform/spooler.h"
#include "platform/spooler_texts.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <optional>

class FakeSpooler final : public Spooler {
public:
    struct Job {
        QString printer;
        QString title;
        QByteArray bytes;
        // The thread the job was written on, to tell the UI thread from a worker.
        QThread *thread = nullptr;
    };
    enum class Breakage { none, refusesJobs, losesBytes };

    void add(const QString &name, PrinterStatus state = PrinterStatus::unknown,
             Breakage breakage = Breakage::none) {
        QMutexLocker lock(&m_mutex);
        m_names.append(name);
        m_states.insert(name, state);
        m_breakages.insert(name, breakage);
    }
    void setDefault(std::optional<QString> name) {
        QMutexLocker lock(&m_mutex);
        m_default = std::move(name);
    }
    QList<Job> jobs() const {
        QMutexLocker lock(&m_mutex);
        return m_jobs;
    }

    QStringList printers() const override {
        QMutexLocker lock(&m_mutex);
        return m_names;
    }
    std::optional<QString> defaultPrinter() const override {
        QMutexLocker lock(&m_mutex);
        return m_default;
    }
    PrinterStatus probe(const QString &name) const override {
        QMutexLocker lock(&m_mutex);
        return m_states.value(name, PrinterStatus::unavailable);
    }
    void write(const QString &name, const QByteArray &bytes, int copies) const override {
        QMutexLocker lock(&m_mutex);
        if (!m_names.contains(name))
            throw PrintFailure(PrinterStatus::unavailable, spooler_texts::noSuchPrinter(name));
        for (int i = 1; i <= copies; ++i) {
            switch (m_breakages.value(name)) {
            case Breakage::refusesJobs:
                throw PrintFailure(PrinterStatus::unreachable, spooler_texts::jobWouldNotStart());
            case Breakage::losesBytes:
                throw PrintFailure(PrinterStatus::unreachable, PrintFailure::cutShortMessage());
            case Breakage::none:
                break;
            }
            m_jobs.append({name, jobTitle(i, copies), bytes, QThread::currentThread()});
        }
    }

private:
    mutable QMutex m_mutex;
    QStringList m_names;
    std::optional<QString> m_default;
    QHash<QString, PrinterStatus> m_states;
    QHash<QString, Breakage> m_breakages;
    mutable QList<Job> m_jobs;
};
