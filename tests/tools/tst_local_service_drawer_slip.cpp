// The local service's printed drawer slip: every figure of the drawer's declaration is a row, money
// out of the drawer with its minus, so that the rows from the opening float down add up to what
// the slip says is expected in the drawer.

#include "local_service/drawer_slip.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QFloat16> // Json as a test-data type makes QMetaType look at its comparisons with qfloat16
#include <QTest>

using local_service::Json;
using namespace Qt::StringLiterals;

namespace {

struct SlipRows {
    QStringList labels; // from the opening float down to the expected cash
    double sum = 0;
    double expected = 0;
};

// The slip's money rows, as a cashier adds them up: the last word of each row is its amount.
SlipRows slipRowsOf(const QByteArray &slip) {
    SlipRows out;
    bool adding = false;
    for (const QByteArray &raw : slip.split('\n')) {
        const QString row = QString::fromLatin1(raw).trimmed();
        if (row.startsWith(u"Opening float"_s)) adding = true;
        if (!adding) continue;
        const qsizetype gap = row.lastIndexOf(u' ');
        const QString label = row.left(gap).trimmed();
        const double amount = row.mid(gap + 1).toDouble();
        if (label == u"Expected"_s) {
            out.expected = amount;
            return out;
        }
        out.labels.append(label);
        out.sum += amount;
    }
    return out;
}

} // namespace

class TestLocalServiceDrawerSlip : public QObject {
    Q_OBJECT
private slots:
    void everyFigureIsARowAndTheRowsMakeTheExpectedCash_data() {
        QTest::addColumn<Json>("figures");
        QTest::addColumn<QStringList>("rows"); // after "Opening float" and "Cash taken"
        QTest::newRow("suppliers paid out of the till")
            << Json{{"cash_sales", 4000}, {"cash_to_suppliers", 2300.5}, {"expected_cash", 2699.5}}
            << QStringList{u"Paid to suppliers"_s};
        QTest::newRow("staff paid and cash banked") << Json{{"cash_sales", 4000},
                                                            {"cash_to_staff", 500},
                                                            {"cash_banked", 2000},
                                                            {"expected_cash", 2500}}
                                                    << QStringList{u"Paid to staff"_s, u"Banked"_s};
        QTest::newRow("paid in on account")
            << Json{{"cash_sales", 0}, {"cash_receipts", 750}, {"expected_cash", 1750}}
            << QStringList{u"Paid in on account"_s};
        QTest::newRow("every figure at once")
            << Json{{"cash_sales", 6000},   {"cash_refunds", 150},      {"cash_receipts", 750},
                    {"cash_paid_out", 120}, {"cash_to_suppliers", 300}, {"cash_to_staff", 500},
                    {"cash_banked", 2000},  {"cash_in_total", 400},     {"cash_out_total", 80},
                    {"expected_cash", 5000}}
            << QStringList{u"Cash refunded"_s,
                           u"Paid in on account"_s,
                           u"Paid out (expenses)"_s,
                           u"Paid to suppliers"_s,
                           u"Paid to staff"_s,
                           u"Banked"_s,
                           u"Cash in"_s,
                           u"Cash out"_s};
        // A figure of nothing is no row.
        QTest::newRow("nothing but sales") << Json{{"cash_sales", 500},
                                                   {"cash_to_suppliers", 0},
                                                   {"cash_banked", 0},
                                                   {"expected_cash", 1500}}
                                           << QStringList{};
    }
    void everyFigureIsARowAndTheRowsMakeTheExpectedCash() {
        QFETCH(Json, figures);
        QFETCH(QStringList, rows);
        local_service::ShiftRecord drawer;
        drawer.id = 4;
        drawer.openingFloat = 1000;
        drawer.openedAt = u"2024-03-05T09:00:00Z"_s;
        const SlipRows slip =
            slipRowsOf(local_service::drawerSlipBytes(drawer, figures, u"Main Street"_s, u"80mm"_s, true));
        QCOMPARE(slip.labels, QStringList({u"Opening float"_s, u"Cash taken"_s}) + rows);
        QCOMPARE(slip.expected, figures["expected_cash"].get<double>());
        QCOMPARE(slip.sum, slip.expected);
    }
};

QTEST_GUILESS_MAIN(TestLocalServiceDrawerSlip)
#include "tst_local_service_drawer_slip.moc"
