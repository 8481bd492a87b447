#include "app/entry_points.h"

#include "app/app_fonts.h"
#include "app/app_restart.h"
#include "app/qml_module.h"

#include <QQmlEngine>
#include <QQuickView>

int tavrilo_app_main(QQuickView *view, int, char **) {
    if (!view) return 1;
    registerAppFonts();
    auto *root = new AppRestart(view);
    root->setWindow(view);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(qmlModuleUrl(QStringLiteral("app/AppRoot.qml")));
    return view->status() == QQuickView::Error ? 1 : 0;
}

int tavrilo_customer_display_main(QQuickView *view, int, char **) {
    if (!view) return 1;
    registerAppFonts();
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(qmlModuleUrl(QStringLiteral("features/display/CustomerDisplayApp.qml")));
    return view->status() == QQuickView::Error ? 1 : 0;
}
