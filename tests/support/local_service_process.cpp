/*
 * Runs the service as a child and learns its address from what it prints, because port 0 leaves
 * the choice of port to the system. Output gathers in one buffer, which start() searches after
 * each read until the address shows.
 */
#include "support/local_service_process.h"

#include "support/patience.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

// The child must end here: m_output is destroyed before m_process, and the connected lambda still
// appends to it.
LocalServiceProcess::~LocalServiceProcess() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(patient(5000))) {
        m_process.kill();
        m_process.waitForFinished(patient(5000));
    }
}

bool LocalServiceProcess::start(const QStringList &arguments) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_process.readAllStandardOutput(); });
    m_process.start(QStringLiteral(TAVRILO_LOCAL_SERVICE_PROGRAM),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!m_process.waitForStarted(patient(10000))) return false;

    static const QRegularExpression address(QStringLiteral("^Tavrilo local service at (\\S+)$"),
                                            QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(patient(20000));
    while (!deadline.hasExpired()) {
        const auto match = address.match(QString::fromUtf8(m_output));
        if (match.hasMatch()) {
            m_baseUrl = QUrl(match.captured(1));
            return true;
        }
        // False when the child exits or time runs out. The lambda may already have drained this
        // chunk; the read below adds only what is left.
        if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
        m_output += m_process.readAllStandardOutput();
    }
    return false;
}
