#pragma once

// The local service program run as a child process on a free port of 127.0.0.1, for end-to-end tests
// that point a till (the host program, or a registry in the test) at it. Stopped with the object.

#include <QProcess>
#include <QStringList>
#include <QUrl>

class LocalServiceProcess {
public:
    LocalServiceProcess() = default;
    ~LocalServiceProcess();
    LocalServiceProcess(const LocalServiceProcess &) = delete;
    LocalServiceProcess &operator=(const LocalServiceProcess &) = delete;

    // Starts the program with --port 0 and the given options, and waits until it names its address.
    bool start(const QStringList &arguments = {});
    // "http://127.0.0.1:<port>/api/v1/"; empty until started.
    QUrl baseUrl() const { return m_baseUrl; }
    // Everything the program printed so far; drained as it comes so its console never fills up.
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
    QUrl m_baseUrl;
};
