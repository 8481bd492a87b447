/*
 * Filters the key presses of the window the item stands in, passing each to the scan collector and
 * then to the shortcut table. Recognised codes come back through the collector's burst signal to
 * scanned(), which handles them at once or queues them in m_waiting while a popup is in front. A
 * single takeWaiting() coroutine empties that queue. The registry, the window and the item itself
 * can go away in between, so they are checked again before use.
 */
#include "features/shell/till_keys.h"

#include "features/menu_browser/menu_browser.h"
#include "features/menu_browser/scan_actions.h"
#include "features/menu_browser/scan_collector.h"
#include "features/shell/till_shortcuts.h"
#include "screen_kit/qml_dialog.h"
#include "screen_kit/sheet_end.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

TillKeys::TillKeys(QQuickItem *parent) : QQuickItem(parent), m_registry(Registry::currentOrNull()) {
    if (!m_registry || m_registry->isTornDown()) return;
    connect(&m_registry->read(scanCollectorProvider), &ScanCollector::burst, this, &TillKeys::scanned);
}

TillKeys::~TillKeys() {
    watch(nullptr);
    // A burst half typed when the till frame goes is nobody's.
    if (m_registry && !m_registry->isTornDown()) m_registry->read(scanCollectorProvider).reset();
}

bool TillKeys::tillIsFront(const QQuickWindow &window) {
    return !frontModalPopup(window) && !focusInOtherPopup(window, nullptr);
}

// The window is null when the item leaves its scene, and watch() then only removes the old filter.
void TillKeys::itemChange(ItemChange change, const ItemChangeData &data) {
    if (change == ItemSceneChange) watch(data.window);
    QQuickItem::itemChange(change, data);
}

void TillKeys::watch(QQuickWindow *window) {
    // The old window's filter goes first, so the keys of one window at most are routed here.
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
}

bool TillKeys::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window || event->type() != QEvent::KeyPress) return false;
    return route(*static_cast<QKeyEvent *>(event));
}

namespace {
// The options sheet of an item added to the cart stands in front.
bool optionsSheetInFront(const QQuickWindow &window) {
    const QObject *front = frontModalPopup(window);
    return front && front->objectName() == QLatin1String("options-sheet");
}
} // namespace

bool TillKeys::route(const QKeyEvent &event) {
    if (event.isAutoRepeat() || !isVisible() || !m_registry || m_registry->isTornDown()) return false;
    if (!tillIsFront(*m_window)) {
        // The sheet keeps the key; the collector only listens for a scan.
        if (optionsSheetInFront(*m_window)) m_registry->read(scanCollectorProvider).keyPressed(event);
        return false;
    }
    // The flag is true only during the collector's call, so scanned() sees it set only for a burst
    // signalled from within that Enter press.
    m_enterPressed = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    m_registry->read(scanCollectorProvider).keyPressed(event);
    m_enterPressed = false;
    // The shortcut's answer becomes the filter's: true stops the key before it reaches the focused
    // control.
    return runTillShortcut(event, *m_registry, this);
}

void TillKeys::scanned(const QString &code) {
    if (!isVisible() || !m_registry || m_registry->isTornDown()) return;
    if (m_window && !tillIsFront(*m_window)) {
        m_waiting.append(code);
        // One coroutine at a time: codes arriving while it runs join the same list and keep their
        // scan order.
        if (!m_taking) auto taking = takeWaiting();
        return;
    }
    if (m_enterPressed) m_registry->set(searchProvider, QString());
    auto scanning = onScan(this, *m_registry, code, ScanSource::wedge);
}

QCoro::Task<> TillKeys::takeWaiting() {
    QPointer self(this);
    m_taking = true;
    while (self && !m_waiting.isEmpty()) {
        // One sheet may close onto another: each in front is waited out.
        while (self && m_window && !tillIsFront(*m_window)) {
            // The till can also be out of front because the focus sits in a non-modal popup. There
            // is then no sheet whose end could be awaited, so the code is taken right away.
            QObject *front = frontModalPopup(*m_window);
            if (!front) break;
            SheetEnd end(front);
            co_await qCoro(&end, &SheetEnd::done);
        }
        // The wait may have lasted long enough for the item to be destroyed or hidden, so
        // everything is tested anew, self first.
        if (!self || !isVisible() || !m_registry || m_registry->isTornDown() || !m_window) break;
        auto scanning = onScan(this, *m_registry, m_waiting.takeFirst(), ScanSource::wedge);
        // Awaited so that the next waiting code is not started before this one has been dealt
        // with.
        co_await scanning;
    }
    if (self) m_taking = false;
}
