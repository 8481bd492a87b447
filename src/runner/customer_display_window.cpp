#include "runner/customer_display_window.h"

#include "app/entry_points.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

CustomerDisplayWindow::CustomerDisplayWindow(const QString &libraryPath) : m_library(libraryPath) {}

bool CustomerDisplayWindow::open(const QString &screenName) {
    const auto screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&](const QScreen *screen) { return screen->name() == screenName; });
    if (found == screens.end()) {
        m_errorString = QStringLiteral("no screen is named %1").arg(screenName);
        return false;
    }
    m_screen = *found;
    setScreen(m_screen);
    setGeometry(m_screen->geometry());
    const AppLibrary::EntryPoint entry = m_library.entryPoint(customerDisplayMainSymbol);
    if (!entry) {
        m_errorString = m_library.errorString();
        return false;
    }
    char *noArguments[] = {nullptr};
    if (entry(this, 0, noArguments) != 0) {
        m_errorString = QStringLiteral("the customer display did not start");
        return false;
    }
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen *leaving) {
        if (leaving == m_screen) QCoreApplication::exit(0);
    });
    showFullScreen();
    return true;
}
