#pragma once

// Keeps the customer display running on its screen. The display is this program started again
// (`--as-customer-display <screen>`) as a process of its own, so a display that hangs, is slow or
// crashes never touches the till's window or its thread; the till and the display meet on a local
// socket in the user's private runtime folder, whose path both read from the environment. One
// display at most: it starts when its screen is there (at start or when it is attached later), stops
// when its screen goes, and starts again a moment after it ends by itself.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QWindow;

class CustomerDisplayHost : public QObject {
    Q_OBJECT
public:
    // `choice` as customerDisplayScreen takes it; `program` is started as the display.
    CustomerDisplayHost(QString choice, QString program, QObject *parent = nullptr);
    ~CustomerDisplayHost() override;

    // Sets, for the till and the display, the socket where they meet: in `folder`, which must be the
    // user's alone. False, with nothing set, when the display is off or there is no such folder.
    bool offerChannel(const QString &folder);
    // Follows the system's screens and the screen of the till's window from now on.
    void follow(QWindow &till);
    // The screens' names in the system's order and the one the till's window is on: the display is
    // started, moved or stopped to match.
    void screensChanged(const QStringList &screens, const QString &tillScreen);
    // How long after a display ended by itself it is started again.
    void setRestartDelay(std::chrono::milliseconds delay) { m_restart.setInterval(delay); }

    // The screen the display runs on; empty when none runs.
    QString screen() const { return m_screen; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

signals:
    void displayStarted(const QString &screen);
    void displayEnded();

private:
    void match();
    void start(const QString &screen);
    void stop();
    void ended();

    QString m_choice;
    QString m_program;
    QStringList m_screens;
    QString m_tillScreen;
    std::unique_ptr<QProcess> m_process;
    QString m_screen;
    bool m_stopping = false;
    QTimer m_restart;
    QTimer m_kill;
};
