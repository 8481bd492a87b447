#pragma once

// Keeps the customer display running on its screen. The display is this program started again
// (`--as-customer-display <screen>`) as a process of its own, so a display that hangs, is slow or
// crashes never touches the till's window or its thread; the till and the display meet on a local
// socket in the user's private runtime folder, whose path both read from the environment. One
// display at most: it starts when its screen is there (at start or when it is attached later), stops
// when its screen goes, and starts again a moment after it ends by itself. Why none shows though one
// was asked for is told to the till (display_problem.h) and to the log.

#include "runner/customer_display_choice.h"

#include <QObject>
#include <QPointer>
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
    // The screens in the system's order and the key of the one the till's window is on: the display
    // is started, moved or stopped to match.
    void screensChanged(const QList<ScreenPlace> &screens, const QString &tillScreen);
    // How long after a display ended by itself it is started again.
    void setRestartDelay(std::chrono::milliseconds delay) { m_restart.setInterval(delay); }

    // How long a display started again must run before an earlier ending stops counting as a problem.
    void setSettleDelay(std::chrono::milliseconds delay) { m_settle.setInterval(delay); }

    // The key of the screen the display runs on; empty when none runs.
    QString screen() const { return m_screen; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    // Why no display shows though one was asked for; empty otherwise.
    QString problem() const { return m_problem; }

signals:
    void displayStarted(const QString &screen);
    void displayEnded();
    void problemChanged(const QString &problem);

private:
    void match();
    void start(const QString &screen);
    void stop();
    void ended();
    void setProblem(const QString &problem);

    QString m_choice;
    QString m_program;
    QList<ScreenPlace> m_screens;
    QString m_tillScreen;
    std::unique_ptr<QProcess> m_process;
    QString m_screen;
    bool m_stopping = false;
    QTimer m_restart;
    QTimer m_kill;
    QTimer m_settle;
    bool m_afterEnding = false;
    QString m_problem;
    // Where the till reads the problem, on the application object.
    QPointer<QObject> m_holder;
};
