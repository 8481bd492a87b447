#pragma once

// Loads a QML file of the module headless, with given context objects, and collects every QML
// warning so a test can fail on it. Finds controls by objectName and saves PNG screenshots.

#include <QObject>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The first item named `objectName` at or below `from` in the item tree, controls' content and
// delegates included; null when there is none.
QQuickItem *itemIn(QQuickItem *from, const QString &objectName);

class QmlHarness : public QObject {
    Q_OBJECT
public:
    explicit QmlHarness(QSize size = {1366, 768});
    ~QmlHarness() override;

    QQuickView &view() { return *m_view; }
    QQmlEngine &engine() { return *m_view->engine(); }

    void setContextObject(const QString &name, QObject *object);

    // Loads a file of the module by its path under src/ ("app/AppRoot.qml") and shows it.
    bool load(const QString &pathInSource);
    bool loadUrl(const QUrl &url);
    // Loads QML written in the test itself (it may `import Tavrilo`).
    bool loadSource(const QByteArray &qml);

    QQuickItem *root() const { return m_view->rootObject(); }

    // Looks through the object tree, then through the window's items: delegates of repeaters and
    // the content of popups (menus, notices) are found only there.
    template <class T = QQuickItem> T *find(const QString &objectName) const {
        if (!root()) return nullptr;
        if (root()->objectName() == objectName) return qobject_cast<T *>(root());
        if (auto *found = root()->findChild<T *>(objectName)) return found;
        return qobject_cast<T *>(itemIn(m_view->contentItem(), objectName));
    }
    // The first control of that name that is visible with every ancestor.
    QQuickItem *findVisible(const QString &objectName) const;

    // Presses the centre of a visible, enabled control with the mouse.
    bool click(const QString &objectName);
    // Presses the centre of an item whatever its state, as a finger would; false without an item.
    bool tap(QQuickItem *item);

    // Every QML warning since the harness was made (or since `clearWarnings`).
    QStringList warnings() const { return m_warnings; }
    void clearWarnings() { m_warnings.clear(); }

    // Renders the window to <TAVRILO_SCREENSHOT_DIR or the temp folder>/<name>.png; answers the path.
    QString screenshot(const QString &name);

private:
    static void collectItems(QQuickItem *from, const QString &objectName, QList<QQuickItem *> &found);

    std::unique_ptr<QQuickView> m_view;
    QStringList m_warnings;
    QTemporaryDir m_sources;
    int m_sourceCount = 0;
};

// Every text drawn at or below `from` that can be seen (the item and its ancestors visible and not
// transparent), in item order.
QStringList visibleTexts(QQuickItem *from);

// Scrolls a Flickable so that `item` stands `above` pixels below its top, as far as it scrolls.
void scrollInto(QQuickItem *flickable, QQuickItem *item, qreal above = 100);

// True when the item and every ancestor are visible.
inline bool shown(QQuickItem *item) {
    for (auto *i = item; i; i = i->parentItem())
        if (!i->isVisible()) return false;
    return item != nullptr;
}

// True when a popup stands in the middle of the window its overlay fills, as the till's questions
// open.
inline bool centredIn(const QQuickWindow &window, const QObject *popup) {
    if (!popup) return false;
    const auto off = [](qreal at, qreal room, qreal size) { return qAbs(at - (room - size) / 2) >= 1; };
    return !off(popup->property("x").toReal(), window.width(), popup->property("width").toReal()) &&
           !off(popup->property("y").toReal(), window.height(), popup->property("height").toReal());
}

// Fails the calling test when the harness heard any QML warning.
#define QML_VERIFY_CLEAN(harness)                                                                            \
    QVERIFY2((harness).warnings().isEmpty(), qPrintable((harness).warnings().join(QLatin1Char('\n'))))
