#include "app/entry_points.h"

#include "core/app_restart.h"
#include "core/image_store.h"
#include "core/stored_image_provider.h"
#include "features/display/customer_display_app.h"
#include "features/display/display_channel.h"
#include "features/display/display_receiver.h"
#include "screen_kit/app_fonts.h"
#include "screen_kit/qml_module.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

int tavrilo_app_main(QQuickView *view, int, char **) {
    if (!view) return 1;
    registerAppFonts();
    // The picture folder is made on a worker while the registry and the first screen are built, so
    // the first frame does not wait on the disk; a picture asked for before it is ready waits for it.
    // It lives for the process, across registry generations.
    ImageStore::init();
    auto *root = new AppRestart(view);
    root->setWindow(view);
    prepareEngine(*view->engine());
    view->engine()->addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(qmlModuleUrl(QStringLiteral("app/AppRoot.qml")));
    return view->status() == QQuickView::Error ? 1 : 0;
}

int tavrilo_customer_display_main(QQuickView *view, int, char **) {
    if (!view) return 1;
    registerAppFonts();
    prepareEngine(*view->engine());
    view->setTitle(QStringLiteral("Tavrilo"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(qmlModuleUrl(QStringLiteral("features/display/CustomerDisplayApp.qml")));
    if (view->status() == QQuickView::Error) return 1;
    // Started by the host program beside a till, the display draws what that till sends it.
    const QString address = display_channel::address();
    auto *shown = view->rootObject() ? view->rootObject()->findChild<CustomerDisplayAppState *>() : nullptr;
    if (!address.isEmpty() && shown) new DisplayReceiver(address, shown, view);
    return 0;
}
