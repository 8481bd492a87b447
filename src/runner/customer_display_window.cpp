/*
 * Finds the screen for a key, sizes the window to it, has the library fill the window and only
 * then shows it. A step that fails leaves its reason in m_errorString and returns before the
 * window is shown here.
 */
#include "runner/customer_display_window.h"

#include "app/entry_points.h"
#include "runner/customer_display_choice.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

CustomerDisplayWindow::CustomerDisplayWindow(const QString &libraryPath) : m_library(libraryPath) {}

bool CustomerDisplayWindow::open(const QString &screenKey) {
    const auto screens = QGuiApplication::screens();
    // Keys come in the order of the screens, so the index serves both lists; of screens sharing a
    // key, the first is taken.
    const qsizetype found = screenKeys(screenPlaces(screens)).indexOf(screenKey);
    if (found < 0) {
        m_errorString = QStringLiteral("no screen has the key %1").arg(screenKey);
        return false;
    }
    m_screen = screens[found];
    setScreen(m_screen);
    setGeometry(m_screen->geometry());
    const AppLibrary::EntryPoint entry = m_library.entryPoint(customerDisplayMainSymbol);
    if (!entry) {
        m_errorString = m_library.errorString();
        return false;
    }
    // No arguments are passed on, but the list still ends in null, as argv does.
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
