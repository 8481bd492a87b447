// The settle sheet's figures: what the count starts at, the over/short as the count changes, the
// caption's word for one delivery, and when "Settle" may be pressed.

#include "features/dispatch/settle_form.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Every case builds a new SettleForm, fills it through its setters and reads the derived figures
// back, with no window, till or service behind it. A test's rows come from the function of the
// same name ending in _data, whose column names must match the QFETCH names.
class TestSettleForm : public QObject {
    Q_OBJECT
private slots:
    // A recount starts at the last count, a first count at the cash due.
    void theCountStartsAtTheLastOneOrTheCashDue_data() {
        QTest::addColumn<QVariant>("declared");
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<QString>("overShort");
        QTest::addColumn<bool>("isShort");
        QTest::newRow("recount") << QVariant(1500.0) << u"1500.00"_s << u"-Rs 100.00"_s << true;
        // An invalid QVariant means no earlier count, so the prefill falls back to the cash of
        // 1600 and the difference is nothing, which is not short.
        QTest::newRow("first count") << QVariant() << u"1600.00"_s << u"Rs 0.00"_s << false;
    }
    void theCountStartsAtTheLastOneOrTheCashDue() {
        QFETCH(QVariant, declared);
        QFETCH(QString, prefill);
        QFETCH(QString, overShort);
        QFETCH(bool, isShort);
        SettleForm form;
        form.setCash(1600);
        form.setDeclared(declared);
        QCOMPARE(form.prefill(), prefill);
        // The prefill goes back in as if typed, so its text must be one the form can read:
        // "1500.00" less 1600 gives -100.
        form.setCounted(form.prefill());
        QCOMPARE(form.overShortText(), overShort);
        QCOMPARE(form.isShort(), isShort);
    }

    // Only a number of at least nothing settles; anything else counts as 0 against the cash due.
    void settleWantsACountOfNoLessThanNothing_data() {
        QTest::addColumn<QString>("counted");
        QTest::addColumn<bool>("canSettle");
        QTest::addColumn<double>("overShort");
        // Spaces around the figure do not matter: 1550.5 - 1600 = -49.5.
        QTest::newRow("a number") << u" 1550.5 "_s << true << -49.5;
        QTest::newRow("nothing handed over") << u"0"_s << true << -1600.0;
        QTest::newRow("letters") << u"abc"_s << false << -1600.0;
        QTest::newRow("empty") << QString() << false << -1600.0;
        // A negative figure cannot settle, yet it still goes into the difference as it stands: -20
        // - 1600 = -1620.
        QTest::newRow("negative") << u"-20"_s << false << -1620.0;
        QTest::newRow("not finite") << u"inf"_s << false << -1600.0;
        QTest::newRow("twenty nines") << u"99999999999999999999"_s << false << -1600.0;
        QTest::newRow("1e300") << u"1e300"_s << false << -1600.0;
        QTest::newRow("just past the largest amount") << u"1000000000000.01"_s << false << -1600.0;
        // The limit itself is allowed; one paisa-sized step of 0.01 above it is not, and a double
        // still tells the two apart at this size.
        QTest::newRow("the largest amount") << u"1000000000000"_s << true << 1e12 - 1600;
        // The whole text is refused, not read as 1550 up to the comma.
        QTest::newRow("a decimal comma") << u"1550,5"_s << false << -1600.0;
    }
    void settleWantsACountOfNoLessThanNothing() {
        QFETCH(QString, counted);
        QFETCH(bool, canSettle);
        QFETCH(double, overShort);
        SettleForm form;
        form.setCash(1600);
        form.setCounted(counted);
        QCOMPARE(form.canSettle(), canSettle);
        // QCOMPARE allows doubles a tiny relative difference, which is no help around 0; no row
        // here expects 0.
        QCOMPARE(form.overShort(), overShort);
    }

    void theWordsFollowTheRider_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        // The button takes only the first word of the name, and only a count of 1 drops the
        // plural.
        QTest::newRow("one delivery")
            << u"Bilal Khan"_s << 1 << u"Cash due from 1 delivery"_s << u"Settle Bilal"_s;
        QTest::newRow("none") << u"Omar"_s << 0 << u"Cash due from 0 deliveries"_s << u"Settle Omar"_s;
        QTest::newRow("two, no name") << QString() << 2 << u"Cash due from 2 deliveries"_s << u"Settle "_s;
    }
    void theWordsFollowTheRider() {
        QFETCH(QString, name);
        QFETCH(int, delivered);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        SettleForm form;
        form.setRiderName(name);
        form.setDelivered(delivered);
        QCOMPARE(form.dueCaption(), caption);
        QCOMPARE(form.settleLabel(), button);
    }

    void aCardTakingIsNotCashExpectedBack() {
        SettleForm form;
        // With no card taking set, the note is empty text.
        QCOMPARE(form.cardNote(), QString());
        form.setCard(450);
        QCOMPARE(form.cardNote(),
                 u"Rs 450.00 was taken on the card machine — that is not money expected back in notes."_s);
    }
};

QTEST_MAIN(TestSettleForm)
#include "tst_settle_form.moc"
