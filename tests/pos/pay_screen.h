#pragma once

// The pay sheet opened over a page of the harness on whatever till the test made current, with the
// ways a cashier reaches its controls: typing, pasting, clearing and clicking a control once it is
// scrolled into the sheet's view.

#include "features/pay_sheet/open_pay_sheet.h"
#include "features/pay_sheet/pay_sheet_controller.h"
#include "support/qml_harness.h"
#include "support/task_watch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <optional>

inline constexpr auto payScreenPage = R"(
import QtQuick
import Tavrilo
Rectangle { color: TavriloTheme.tokens.background }
)";

struct PayScreen {
    QmlHarness h;
    std::optional<TaskWatch<>> watch;

    explicit PayScreen(QSize size = {1366, 768}) : h(size) {
        if (!h.loadSource(payScreenPage)) qFatal("the page did not load");
        h.view().requestActivate();
    }

    // Opens the sheet and waits for its first quote to end.
    void open(std::shared_ptr<const Menu> menu) {
        watch.emplace(openPaySheet(h.root(), std::move(menu), QStringLiteral("Cara")));
        if (!QTest::qWaitFor([this] { return sheet() && !sheet()->quoting(); }, patient(10'000)))
            qFatal("no priced sheet");
    }
    PaySheetController *sheet() {
        QObject *popup = h.view().contentItem()->findChild<QObject *>(QStringLiteral("pay-sheet"));
        return popup ? popup->property("controller").value<PaySheetController *>() : nullptr;
    }
    QString text(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item ? item->property("text").toString() : QStringLiteral("<hidden>");
    }
    bool enabled(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        return item && item->isEnabled();
    }
    // The figure a MoneyText shows.
    QString money(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        if (!item) return QStringLiteral("<hidden>");
        auto *whole = item->findChild<QQuickItem *>(QStringLiteral("money-whole"));
        return whole ? whole->property("text").toString() : QString();
    }
    // Types into a field as the keyboard would.
    void type(const QString &name, const QString &keys) {
        QQuickItem *field = h.findVisible(name);
        QVERIFY2(field, qPrintable(name));
        field->forceActiveFocus();
        for (const QChar key : keys)
            QTest::keyClick(&h.view(), key.toLatin1());
    }
    void clear(const QString &name) {
        QQuickItem *field = h.findVisible(name);
        QVERIFY2(field, qPrintable(name));
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "selectAll");
        QTest::keyClick(&h.view(), Qt::Key_Backspace);
    }
    // Pastes at the caret, the way Ctrl+V does.
    void paste(const QString &name, const QString &text) {
        QQuickItem *field = h.findVisible(name);
        QVERIFY2(field, qPrintable(name));
        field->forceActiveFocus();
        field->setProperty("cursorPosition", field->property("length"));
        QGuiApplication::clipboard()->setText(text);
        QMetaObject::invokeMethod(field, "paste");
    }
    // Brings a control into the sheet's view and clicks it.
    bool click(const QString &name) {
        QQuickItem *item = h.findVisible(name);
        if (!item) return false;
        settle();
        scrollTo(item);
        settle();
        return h.click(name);
    }
    // Waits for the next frame, so that sections shown since the last one are laid out where a
    // click finds them.
    void settle() {
        QSignalSpy frame(&h.view(), &QQuickWindow::afterRendering);
        h.view().update();
        frame.wait(patient(2000));
    }
    // Scrolls the sheet's list so that `item` shows near its top.
    void scrollTo(QQuickItem *item) {
        for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
            if (p->objectName() == QStringLiteral("pay-body") || p->inherits("QQuickFlickable")) {
                const QPointF at =
                    item->mapToItem(p->property("contentItem").value<QQuickItem *>(), QPointF(0, 0));
                const double top = std::max(0.0, at.y() - 40);
                p->setProperty(
                    "contentY",
                    std::min(top, std::max(0.0, p->property("contentHeight").toDouble() - p->height())));
                break;
            }
    }
};
