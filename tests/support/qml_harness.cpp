/*
 * Shows QML in a real QQuickView window and drives it with synthesized mouse clicks. The loading
 * calls all end in loadUrl, which puts a source's load errors into the same m_warnings list that
 * gathers the engine's runtime warnings. Lookups by objectName walk both the QObject tree and the
 * visual item tree, because neither is sure to hold every item. A click goes from lookup to tap,
 * which settles the layout, scrolls the item into view and only then measures where to press.
 * Context objects belong before the load, so that the first bindings find them.
 */
#include "support/qml_harness.h"

#include "screen_kit/app_fonts.h"
#include "screen_kit/qml_module.h"
#include "support/patient_try.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

QmlHarness::QmlHarness(QSize size) : m_view(std::make_unique<QQuickView>()) {
    registerAppFonts();
    prepareEngine(engine());
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(size);
    connect(&engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &errors) {
        for (const auto &e : errors)
            m_warnings << e.toString();
    });
}

QmlHarness::~QmlHarness() = default;

void QmlHarness::setContextObject(const QString &name, QObject *object) {
    engine().rootContext()->setContextProperty(name, object);
}

bool QmlHarness::load(const QString &pathInSource) { return loadUrl(qmlModuleUrl(pathInSource)); }

bool QmlHarness::loadUrl(const QUrl &url) {
    m_view->setSource(url);
    // The status is read straight after setSource, so a source that is still loading counts as a
    // failure too, with no error to record.
    if (m_view->status() != QQuickView::Ready) {
        for (const auto &e : m_view->errors())
            m_warnings << e.toString();
        return false;
    }
    m_view->show();
    // False here can also mean that the QML loaded but its window was not exposed in time.
    return QTest::qWaitForWindowExposed(m_view.get(), patient(5000));
}

bool QmlHarness::loadSource(const QByteArray &qml) {
    // Each call writes a new file (source1.qml, then source2.qml), so the engine cannot answer a
    // later source from its cache of an earlier URL.
    QFile file(m_sources.filePath(QStringLiteral("source%1.qml").arg(++m_sourceCount)));
    if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size()) return false;
    file.close();
    return loadUrl(QUrl::fromLocalFile(file.fileName()));
}

namespace {
void collectTexts(QQuickItem *item, QStringList &texts) {
    // Opacity multiplies down the tree, so a transparent item ends its whole branch: a child with
    // opacity 1 under a parent with 0 is not seen.
    if (!item || !item->isVisible() || item->opacity() <= 0) return;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty()) texts << text;
    }
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}
} // namespace

QStringList visibleTexts(QQuickItem *from) {
    QStringList texts;
    collectTexts(from, texts);
    return texts;
}

QQuickItem *itemIn(QQuickItem *from, const QString &objectName) {
    if (!from) return nullptr;
    if (from->objectName() == objectName) return from;
    for (auto *child : from->childItems())
        if (auto *found = itemIn(child, objectName)) return found;
    return nullptr;
}

void scrollInto(QQuickItem *flickable, QQuickItem *item, qreal above) {
    auto *content = flickable ? flickable->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content || !item) return;
    // Measured in the content's own coordinates, which do not change as the list scrolls.
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    // A list's header stands above its first row, where its content starts.
    const qreal origin = flickable->property("originY").toReal();
    // With originY -50, contentHeight 1000 and height 400, contentY may run from -50 to 550. An
    // item at 700 with 100 above asks for 600 and gets 550. Content shorter than the list leaves 0
    // here, which keeps the clamp's bounds in order.
    const qreal most = std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height());
    flickable->setProperty("contentY", std::clamp(top - above, origin, origin + most));
}

void QmlHarness::collectItems(QQuickItem *from, const QString &objectName, QList<QQuickItem *> &found) {
    if (!from) return;
    if (from->objectName() == objectName) found.append(from);
    for (auto *child : from->childItems())
        collectItems(child, objectName, found);
}

QQuickItem *QmlHarness::findVisible(const QString &objectName) const {
    if (!root()) return nullptr;
    // A screen under another (the till under a place's screen) holds controls of the same names.
    QList<QQuickItem *> candidates;
    if (root()->objectName() == objectName) candidates.append(root());
    // findChildren leaves out the root itself, hence the check before it. An item may be listed
    // twice, which does no harm as the first one shown is returned.
    candidates += root()->findChildren<QQuickItem *>(objectName);
    collectItems(m_view->contentItem(), objectName, candidates);
    for (QQuickItem *item : std::as_const(candidates))
        if (shown(item)) return item;
    return nullptr;
}

bool QmlHarness::click(const QString &objectName) {
    auto *item = findVisible(objectName);
    return item && item->isEnabled() && tap(item);
}

namespace {
QPointF centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// A control scrolled out of its list (a rail taller than the window, a long sheet) is scrolled to
// first, as a cashier would; each list it stands in, the innermost first.
void bringIntoView(QQuickItem *item) {
    for (QQuickItem *list = item->parentItem(); list; list = list->parentItem()) {
        if (!list->inherits("QQuickFlickable")) continue;
        // In scene coordinates, like the centre it is compared with, which is measured again for
        // each list because scrolling an inner one moves the item. Half the spare height centres
        // it: 180 above a 40 high item in a list of 400, or 0 when the item is the taller.
        const QRectF seen = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        if (!seen.contains(centreOf(item)))
            scrollInto(list, item, std::max(0.0, (list->height() - item->height()) / 2));
    }
}
} // namespace

bool QmlHarness::tap(QQuickItem *item) {
    if (!item) return false;
    // A layout changed since the last frame (a cell just hidden) places its items at the next polish.
    QQuickTest::qWaitForPolish(m_view.get(), patient(1000));
    bringIntoView(item);
    const QPointF centre = centreOf(item);
    // A tap outside the window reaches nothing: say so rather than pass it off as done.
    if (!QRectF(QPointF(0, 0), QSizeF(m_view->size())).contains(centre)) return false;
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

QString QmlHarness::screenshot(const QString &name) {
    QString dir = qEnvironmentVariable("TAVRILO_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/tavrilo-screenshots");
    QDir().mkpath(dir);
    const QString path = QDir(dir).absoluteFilePath(name + QStringLiteral(".png"));
    const QImage image = m_view->grabWindow();
    // An image that could not be saved gives an empty string, so a caller can tell it from a path.
    return image.save(path) ? path : QString();
}
