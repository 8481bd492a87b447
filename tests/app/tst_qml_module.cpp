// Every QML file of the module compiles and builds without a single warning.

#include "core/app_restart.h"
#include "support/qml_harness.h"
#include "support/till_ground.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QTest>

class TestQmlModule : public QObject {
    Q_OBJECT
private slots:
    void everyFileLoadsWithoutWarnings_data() {
        QTest::addColumn<QUrl>("url");
        QDirIterator files(QStringLiteral(":/qt/qml/Tavrilo"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QTest::newRow(qPrintable(path)) << QUrl(QStringLiteral("qrc") + path);
            ++count;
        }
        QVERIFY(count > 0);
    }

    void everyFileLoadsWithoutWarnings() {
        QFETCH(QUrl, url);
        // The files that hold the boot screen start the till: on test ground, against the fake.
        GroundedApp app;
        QmlHarness &h = app.h;
        QQmlComponent component(&h.engine(), url);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        if (auto *item = qobject_cast<QQuickItem *>(object.get()))
            item->setParentItem(h.view().contentItem());
        QTest::qWait(0);
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestQmlModule)
#include "tst_qml_module.moc"
