#include "runner/host_window.h"

#include "app/entry_points.h"
#include "runner/title_bar_theme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

HostWindow::HostWindow(EngineProject project)
    : m_project(std::move(project)), m_library(m_project.libraryPath),
      m_normalGeometry(new NormalGeometryTracker(this)) {
    for (QByteArray &argument : m_project.arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
}

HostWindow::~HostWindow() {
    // A run that ends other than by closing the window still leaves its placement behind.
    if (m_opened) onClosing();
}

bool HostWindow::open(const QString &title, const QPoint &origin, const QSize &size) {
    setTitle(title);
    setIcon(QIcon(QStringLiteral(":/tavrilo/runner/tavrilo_pos.png")));
    setGeometry(QRect(origin, size));
    create();
    if (!handle()) {
        m_errorString = QStringLiteral("the window cannot be created");
        return false;
    }
    ApplyTitleBarTheme(*this);
    m_opened = onOpened();
    return m_opened;
}

bool HostWindow::onOpened() {
    const AppLibrary::EntryPoint entry = m_library.entryPoint(appMainSymbol);
    if (!entry) {
        m_errorString = m_library.errorString();
        return false;
    }
    if (entry(this, int(m_argv.size()) - 1, m_argv.data()) != 0) {
        m_errorString = QStringLiteral("the application did not start");
        return false;
    }
    // The saved placement is put in place before the window first appears, so it never shows at the
    // default place first; by the time the loop runs, the application has set up its content.
    QTimer::singleShot(0, this, [this] {
        RestoreWindowPlacement(QSettings(), *m_normalGeometry);
        ShowWindowFitted(*this);
        m_shown = true;
    });
    return true;
}

void HostWindow::onClosing() {
    m_opened = false;
    // A window closed before it ever appeared would overwrite the saved placement with the default.
    if (!m_shown) return;
    QSettings settings;
    SaveWindowPlacement(settings, *m_normalGeometry);
}

void HostWindow::closeEvent(QCloseEvent *event) {
    // The application sees the request first and may refuse it.
    QQuickView::closeEvent(event);
    if (!event->isAccepted()) return;
    if (m_opened) onClosing();
    if (m_quitWhenClosed) QCoreApplication::quit();
}

bool HostWindow::event(QEvent *event) {
    if (event->type() == QEvent::ThemeChange) ApplyTitleBarTheme(*this);
    return QQuickView::event(event);
}

bool HostWindow::activateWindowTitled(const QString &title) {
    const auto windows = QGuiApplication::topLevelWindows();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](QWindow *window) { return window->title() == title; });
    if (found == windows.end()) return false;
    QWindow *window = *found;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
    return true;
}
