#pragma once

// The customer display's own window, in the process the till's host started with
// `--as-customer-display <screen key>` (see screenKeys): full screen on that screen, with the application
// library's display entry point in it. It ends the process when its screen goes, rather than let the system
// move it over the till.

#include "runner/app_library.h"

#include <QPointer>
#include <QQuickView>
#include <QString>

class QScreen;

class CustomerDisplayWindow : public QQuickView {
    Q_OBJECT
public:
    explicit CustomerDisplayWindow(const QString &libraryPath);

    // False (see errorString) when no screen has that key or the display cannot be had from the library.
    bool open(const QString &screenKey);
    QString errorString() const { return m_errorString; }

private:
    AppLibrary m_library;
    QPointer<QScreen> m_screen;
    QString m_errorString;
};
