/*
 * Runs the display as a child process and keeps it in step with the screens. Screen changes, the
 * restart timer and the end of a process lead to match(), which compares the wanted screen key
 * with the one in use and starts, stops or leaves the display. A move is a stop whose ending
 * starts the display elsewhere. While m_process is set, a display is running or ending; m_stopping
 * marks an ending that was asked for. offerChannel() has to come before follow() or
 * screensChanged(), because the child inherits the environment at its start.
 */
#include "runner/customer_display_host.h"

#include "features/display/display_channel.h"
#include "features/display/display_problem.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCustomerDisplayHost, "tavrilo.customer-display-host")

namespace {
using namespace std::chrono_literals;

// A display asked to end has this long before it is killed.
constexpr auto stopGrace = 3s;
constexpr auto defaultRestartDelay = 2s;
constexpr auto defaultSettleDelay = 10s;

// A null `leaving` takes nothing out of the list.
QList<QScreen *> screensBut(const QScreen *leaving) {
    QList<QScreen *> screens = QGuiApplication::screens();
    screens.removeAll(leaving);
    return screens;
}

// Empty when `screen` is null or not in the list, as when the till's window is still on the screen
// that is leaving.
QString keyOf(const QScreen *screen, const QList<QScreen *> &screens) {
    const qsizetype at = screens.indexOf(screen);
    return at < 0 ? QString() : screenKeys(screenPlaces(screens))[at];
}

QString endingOf(const QProcess &process) {
    // Checked first: a process that never ran has no meaningful exit status or code.
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("it could not be started (%1)").arg(process.errorString());
    if (process.exitStatus() == QProcess::CrashExit) return QStringLiteral("it crashed");
    return QStringLiteral("it ended with exit code %1").arg(process.exitCode());
}
} // namespace

CustomerDisplayHost::CustomerDisplayHost(QString choice, QString program, QObject *parent)
    : QObject(parent), m_choice(std::move(choice)), m_program(std::move(program)) {
    // match() reads a running timer as "wait". Being single shot, it is no longer active when it
    // fires, so that call of match() may start the display.
    m_restart.setSingleShot(true);
    m_restart.setInterval(defaultRestartDelay);
    connect(&m_restart, &QTimer::timeout, this, &CustomerDisplayHost::match);
    m_kill.setSingleShot(true);
    m_kill.setInterval(stopGrace);
    connect(&m_kill, &QTimer::timeout, this, [this] {
        if (m_process) m_process->kill();
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(defaultSettleDelay);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // The display has run long enough, so the ending told before it is cleared.
        if (m_process) setProblem({});
    });
    if (QCoreApplication *app = QCoreApplication::instance()) {
        m_holder = new QObject(app);
        m_holder->setObjectName(QLatin1String(display_problem::holderName));
    }
}

CustomerDisplayHost::~CustomerDisplayHost() {
    // The application object is its parent and may have deleted it already; the QPointer is then
    // null and this does nothing.
    delete m_holder;
    if (!m_process) return;
    // Otherwise the wait below could deliver `finished` to ended(), which emits signals and calls
    // match() on an object being destroyed.
    m_process->disconnect(this);
    // Killed rather than asked: the till is closing and a display must not outlive it.
    m_process->kill();
    m_process->waitForFinished(1000);
}

bool CustomerDisplayHost::offerChannel(const QString &folder) {
    if (m_choice == QLatin1String(customer_display_choice::none)) return false;
    if (folder.isEmpty()) {
        qCWarning(lcCustomerDisplayHost, "no private runtime folder: running without a customer display");
        setProblem(QStringLiteral("Not started: this computer gives the till no private runtime folder "
                                  "(XDG_RUNTIME_DIR) to meet the display in."));
        return false;
    }
    const QString socket =
        QDir(folder).filePath(QStringLiteral("TavriloPOS.CustomerDisplay-%1.socket").arg(::geteuid()));
    // Set in this process's own environment, from which the display inherits it.
    qputenv(display_channel::addressVariable, QFile::encodeName(socket));
    return true;
}

void CustomerDisplayHost::follow(QWindow &till) {
    // The connections to the application can outlast the till's window; the pointer then turns
    // null and the till's key becomes empty.
    QPointer<QWindow> window(&till);
    const auto matchScreens = [this, window](const QScreen *leaving) {
        const QList<QScreen *> screens = screensBut(leaving);
        screensChanged(screenPlaces(screens), keyOf(window ? window->screen() : nullptr, screens));
    };
    connect(qApp, &QGuiApplication::screenAdded, this, [matchScreens] { matchScreens(nullptr); });
    // Told while the screen is still listed: it is left out here.
    connect(qApp, &QGuiApplication::screenRemoved, this, matchScreens);
    connect(&till, &QWindow::screenChanged, this, [matchScreens] { matchScreens(nullptr); });
    // The screens already attached cause no signal, so the first match is made here.
    matchScreens(nullptr);
}

void CustomerDisplayHost::screensChanged(const QList<ScreenPlace> &screens, const QString &tillScreen) {
    m_screens = screens;
    m_tillScreen = tillScreen;
    match();
}

void CustomerDisplayHost::match() {
    const QString target = customerDisplayScreen(m_choice, m_screens, m_tillScreen);
    if (m_process) {
        // Moved or gone: the display running ends first, and `ended` matches again.
        if (target != m_screen) stop();
        return;
    }
    if (target.isEmpty()) {
        // An ending already told stays told until a display runs again.
        const QString missing = customerDisplayMissing(m_choice, m_screens, m_tillScreen);
        if (!missing.isEmpty() || !m_restart.isActive()) setProblem(missing);
        return;
    }
    // A display that ended by itself gets a moment before it starts again.
    if (m_restart.isActive()) return;
    start(target);
}

void CustomerDisplayHost::start(const QString &screen) {
    m_process = std::make_unique<QProcess>();
    m_screen = screen;
    m_stopping = false;
    m_process->setProgram(m_program);
    m_process->setArguments({QString::fromLatin1(customerDisplayWindowOption), screen});
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A display whose till has gone, crashed or killed, ends with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(m_process.get(), &QProcess::finished, this, &CustomerDisplayHost::ended);
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess sends no `finished` when the start fails, so ended() is called here. A crash
        // sends both signals and is left to `finished`.
        if (error == QProcess::FailedToStart) ended();
    });
    qCInfo(lcCustomerDisplayHost, "starting the customer display on %s", qUtf8Printable(screen));
    m_process->start();
    // A start that fails at once may already have gone through ended(), which empties m_process,
    // so the pointer is tested again.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // A display that ended by itself is a problem until the one after it has kept running.
        if (m_afterEnding)
            m_settle.start();
        else
            setProblem({});
        m_afterEnding = false;
        emit displayStarted(screen);
    }
}

void CustomerDisplayHost::stop() {
    // A repeated call must not start the 3 s grace anew, or a run of screen changes could keep
    // putting off the kill.
    if (!m_process || m_stopping) return;
    m_stopping = true;
    m_process->terminate();
    m_kill.start();
}

void CustomerDisplayHost::ended() {
    if (!m_process) return;
    const bool asked = m_stopping;
    if (!asked) {
        // Read now, because the process is given up further down.
        const QString ending = endingOf(*m_process);
        qCWarning(lcCustomerDisplayHost, "the customer display on %s ended: %s", qUtf8Printable(m_screen),
                  qUtf8Printable(ending));
        setProblem(QStringLiteral("The display on %1 stopped: %2. It is started again every few seconds.")
                       .arg(m_screen, ending));
    }
    // With the default delays, a display that crashes 5 s after each start stops the 10 s timer
    // here each time, so its problem stays told.
    m_settle.stop();
    m_afterEnding = !asked;
    m_process->disconnect(this);
    // This can run inside a signal of the process itself, so the deletion is left to the event
    // loop. Releasing it now lets match() see that none is running.
    m_process.release()->deleteLater();
    m_screen.clear();
    m_stopping = false;
    m_kill.stop();
    emit displayEnded();
    // Started before match(), which then holds back the new start. After a requested stop the
    // timer stays idle, so a moved display starts at once.
    if (!asked) m_restart.start();
    match();
}

void CustomerDisplayHost::setProblem(const QString &problem) {
    // The same text again, as from a display that keeps failing alike, is not announced twice.
    if (problem == m_problem) return;
    m_problem = problem;
    if (!problem.isEmpty())
        qCWarning(lcCustomerDisplayHost, "no customer display: %s", qUtf8Printable(problem));
    if (m_holder) m_holder->setProperty(display_problem::property, problem);
    emit problemChanged(problem);
}
