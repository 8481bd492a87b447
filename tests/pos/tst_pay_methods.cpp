/*
 * Checks the small rules as plain function calls, with no window and no service. The rows of each
 * _data slot feed the slot of the same name, which calls the rule and compares its whole answer,
 * so order and count matter as much as content.
 */
#include "support/metatypes.h"
// The pay sheet's small rules: the method tiles the accounts offer, the quick cash amounts, the
// amount "Exact" writes, and the card's first digits, which never hold more than six digits.

#include "features/pay_sheet/pay_methods.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Keeps the tiles' order and any duplicates, so a doubled or misplaced tile shows up in the
// comparison.
QStringList payMethodWords(const std::vector<MethodTile> &tiles) {
    QStringList words;
    for (const MethodTile &tile : tiles)
        words.append(tile.method);
    return words;
}

// Ids count up from 1, so two accounts of one method stay separate: wallet, wallet becomes ids 1
// and 2.
PaymentAccountList payAccountsOf(const QStringList &methods) {
    PaymentAccountList list;
    std::int64_t id = 0;
    for (const QString &method : methods)
        list.accounts.push_back({.id = ++id, .name = method + u" account"_s, .method = method});
    return list;
}
} // namespace

class TestPayMethods : public QObject {
    Q_OBJECT

private slots:
    void tilesFollowTheAccounts_data() {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<bool>("onAccount");
        QTest::addColumn<bool>("salary");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("no accounts: cash and card")
            << QStringList() << false << false << QStringList{u"cash"_s, u"card"_s};
        // Two wallets share one tile, and card is gone because there are accounts and none of them
        // is a card account.
        QTest::newRow("only wallets: no card")
            << QStringList{u"wallet"_s, u"wallet"_s} << false << false << QStringList{u"cash"_s, u"wallet"_s};
        // The tiles have an order of their own: the accounts bank, wallet, card come out as card,
        // wallet, bank.
        QTest::newRow("all six, in order")
            << QStringList{u"bank"_s, u"wallet"_s, u"card"_s} << true << true
            << QStringList{u"cash"_s, u"card"_s, u"wallet"_s, u"bank"_s, u"credit"_s, u"payroll"_s};
    }
    void tilesFollowTheAccounts() {
        QFETCH(QStringList, accounts);
        QFETCH(bool, onAccount);
        QFETCH(bool, salary);
        QFETCH(QStringList, tiles);
        QCOMPARE(payMethodWords(methodTilesFor(payAccountsOf(accounts), onAccount, salary)), tiles);
    }

    void cashNotes_data() {
        QTest::addColumn<double>("due");
        QTest::addColumn<QList<double>>("notes");
        QTest::newRow("250") << 250.0 << QList<double>{300, 500, 1000};
        QTest::newRow("500 itself is not offered") << 500.0 << QList<double>{1000, 5000, 10000};
        // The list may be shorter than three; in these rows each amount lies above the sum due.
        QTest::newRow("12,000: two only") << 12000.0 << QList<double>{15000, 20000};
        QTest::newRow("nothing due") << 0.0 << QList<double>{};
        QTest::newRow("1,250.50") << 1250.5 << QList<double>{1300, 1500, 2000};
    }
    void cashNotes() {
        QFETCH(double, due);
        QFETCH(QList<double>, notes);
        const std::vector<double> given = cashNotesFor(due);
        QCOMPARE(QList<double>(given.begin(), given.end()), notes);
    }

    void typedAndPutText_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("exact, whole") << u"amount"_s << u"500"_s << u"500"_s;
        // Two decimals once there are cents, none for a whole amount, and no comma at the
        // thousands.
        QTest::newRow("exact, with cents") << u"amount"_s << u"1250.5"_s << u"1250.50"_s;
        QTest::newRow("card digits pasted with a letter") << u"bin"_s << u"12a34"_s << u"1234"_s;
        QTest::newRow("a whole card number keeps six") << u"bin"_s << u"4111 1111 1111 1111"_s << u"411111"_s;
        QTest::newRow("cash received keeps figures and commas")
            << u"received"_s << u"Rs 2,000.5x"_s << u"2,000.5"_s;
    }
    void typedAndPutText() {
        QFETCH(QString, rule);
        QFETCH(QString, given);
        QFETCH(QString, kept);
        // One branch runs per row, so a new rule word needs its own line here to have anything
        // compared.
        if (rule == u"amount") QCOMPARE(plainAmount(given.toDouble()), kept);
        if (rule == u"bin") QCOMPARE(cardBinOf(given), kept);
        if (rule == u"received") QCOMPARE(keptCharacters(given, payKeepsFigureOrComma), kept);
    }
};

QTEST_MAIN(TestPayMethods)
#include "tst_pay_methods.moc"
