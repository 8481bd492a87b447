// The client uuid of records made on the till: its text form, and that it does not repeat.

#include "core/client_uuid.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TestClientUuid : public QObject {
    Q_OBJECT
private slots:
    void versionFourInLowerCaseWithVariantA() {
        static const QRegularExpression form(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        // Every hexadecimal digit shows up in every free place over this many.
        QList<QSet<QChar>> digitsAt(36);
        for (int i = 0; i < 2000; ++i) {
            const QString uuid = newUuid();
            QVERIFY2(form.match(uuid).hasMatch(), qPrintable(uuid));
            seen.insert(uuid);
            for (qsizetype at = 0; at < uuid.size(); ++at)
                digitsAt[at].insert(uuid[at]);
        }
        QCOMPARE(seen.size(), 2000);
        for (qsizetype at : {0, 7, 9, 15, 20, 35})
            QCOMPARE(digitsAt[at].size(), 16);
    }
};

QTEST_GUILESS_MAIN(TestClientUuid)
#include "tst_client_uuid.moc"
