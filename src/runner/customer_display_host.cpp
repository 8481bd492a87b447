#include "runner/customer_display_host.h"

#include "features/display/display_channel.h"
#include "runner/customer_display_choice.h"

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

QStringList screenNames(const QScreen *leaving) {
    QStringList names;
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != leaving) names.append(screen->name());
    return names;
}
} // namespace

CustomerDisplayHost::CustomerDisplayHost(QString choice, QString program, QObject *parent)
    : QObject(parent), m_choice(std::move(choice)), m_program(std::move(program)) {
    m_restart.setSingleShot(true);
    m_restart.setInterval(defaultRestartDelay);
    connect(&m_restart, &QTimer::timeout, this, &CustomerDisplayHost::match);
    m_kill.setSingleShot(true);
    m_kill.setInterval(stopGrace);
    connect(&m_kill, &QTimer::timeout, this, [this] {
        if (m_process) m_process->kill();
    });
}

CustomerDisplayHost::~CustomerDisplayHost() {
    if (!m_process) return;
    m_process->disconnect(this);
    // Killed rather than asked: the till is closing and a display must not outlive it.
    m_process->kill();
    m_process->waitForFinished(1000);
}

bool CustomerDisplayHost::offerChannel(const QString &folder) {
    if (m_choice == QLatin1String(customer_display_choice::none)) return false;
    if (folder.isEmpty()) {
        qCWarning(lcCustomerDisplayHost, "no private runtime folder: running without a customer display");
        return false;
    }
    const QString socket =
        QDir(folder).filePath(QStringLiteral("TavriloPOS.CustomerDisplay-%1.socket").arg(::geteuid()));
    qputenv(display_channel::addressVariable, QFile::encodeName(socket));
    return true;
}

void CustomerDisplayHost::follow(QWindow &till) {
    QPointer<QWindow> window(&till);
    const auto tillScreen = [window] {
        return window && window->screen() ? window->screen()->name() : QString();
    };
    connect(qApp, &QGuiApplication::screenAdded, this,
            [this, tillScreen] { screensChanged(screenNames(nullptr), tillScreen()); });
    // Told while the screen is still listed: it is left out here.
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this, tillScreen](QScreen *leaving) { screensChanged(screenNames(leaving), tillScreen()); });
    connect(&till, &QWindow::screenChanged, this,
            [this, tillScreen] { screensChanged(screenNames(nullptr), tillScreen()); });
    screensChanged(screenNames(nullptr), tillScreen());
}

void CustomerDisplayHost::screensChanged(const QStringList &screens, const QString &tillScreen) {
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
    // A display that ended by itself gets a moment before it starts again.
    if (target.isEmpty() || m_restart.isActive()) return;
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
        if (error == QProcess::FailedToStart) ended();
    });
    qCInfo(lcCustomerDisplayHost, "starting the customer display on %s", qUtf8Printable(screen));
    m_process->start();
    if (m_process && m_process->state() != QProcess::NotRunning) emit displayStarted(screen);
}

void CustomerDisplayHost::stop() {
    if (!m_process || m_stopping) return;
    m_stopping = true;
    m_process->terminate();
    m_kill.start();
}

void CustomerDisplayHost::ended() {
    if (!m_process) return;
    const bool asked = m_stopping;
    if (!asked)
        qCWarning(lcCustomerDisplayHost, "the customer display on %s ended: %s", qUtf8Printable(m_screen),
                  qUtf8Printable(m_process->errorString()));
    m_process->disconnect(this);
    m_process.release()->deleteLater();
    m_screen.clear();
    m_stopping = false;
    m_kill.stop();
    emit displayEnded();
    if (!asked) m_restart.start();
    match();
}
