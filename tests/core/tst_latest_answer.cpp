/*
 * Checks which of several overlapping requests may still show its answer, using small scripts
 * instead of real requests. Each data row is one script, and sequence() plays it against a fresh
 * LatestAnswer, keeping the tickets it hands out under the names the script uses. Two orders are
 * tested side by side: the order of asking decides which ticket is the latest, and the order of
 * taking decides which tickets are still newer than the answer shown. Invalidating cuts across
 * both.
 */
#include "core/latest_answer.h"

#include <QTest>

#include <map>
#include <optional>

// A sequence is a list of steps, each a word and a ticket's name:
//   "ask a"      a request goes out under ticket a
//   "current a"  ticket a is taken as things stand
//   "take a"     the answer of ticket a is shown
//   "invalidate" every ticket out ends
//   "latest a" / "!latest a"  ticket a is (is not) the latest
//   "newer a" / "!newer a"    ticket a is (is not) newer than the answer taken
//   "taken a" / "!taken a"    ticket a's answer is (is not) the one taken last
class TestLatestAnswer : public QObject {
    Q_OBJECT
private slots:
    void sequence_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("one request") << QStringList{"ask a", "latest a", "newer a", "take a", "latest a"};
        QTest::newRow("two overlapping, the older answers last") << QStringList{
            "ask a", "ask b", "latest b", "newer b", "take b", "!latest a", "!newer a", "latest b"};
        // Ticket a is no longer the latest once b is out, yet its answer may be shown because
        // nothing newer has been taken. Taking it leaves b open.
        QTest::newRow("two overlapping, the older answers first")
            << QStringList{"ask a", "ask b", "!latest a", "newer a", "take a", "latest b", "newer b"};
        QTest::newRow("three polls, the middle one answers first")
            << QStringList{"ask a", "ask b", "ask c", "take b", "!newer a", "newer c"};
        // The late take of b must not move the mark back from c. If it did, c would count as newer
        // again and could replace itself.
        QTest::newRow("an answer taken late does not reopen newer ones")
            << QStringList{"ask a", "ask b", "ask c", "take c", "take b", "!newer b", "!newer c"};
        QTest::newRow("the answer taken is not newer than itself")
            << QStringList{"ask a", "take a", "!newer a"};
        // No answer has been taken here, so it is the invalidation alone that makes both tickets
        // fail the "newer" question.
        QTest::newRow("invalidate ends every ticket out")
            << QStringList{"ask a", "ask b", "invalidate", "!latest a", "!latest b", "!newer a", "!newer b"};
        QTest::newRow("invalidate after an answer was taken")
            << QStringList{"ask a", "ask b", "take a", "invalidate", "!newer b", "!latest b"};
        QTest::newRow("a request after invalidate counts")
            << QStringList{"ask a", "invalidate", "ask b", "latest b", "newer b", "!latest a", "!newer a"};
        QTest::newRow("current before any request")
            << QStringList{"current c", "latest c", "ask a", "!latest c"};
        // Taking the current ticket sends no request, so c and a are both the latest until b is
        // asked.
        QTest::newRow("current is the latest request")
            << QStringList{"ask a", "current c", "latest c", "latest a", "ask b", "!latest c"};
        QTest::newRow("current gives way to invalidate")
            << QStringList{"current c", "invalidate", "!latest c", "current d", "latest d"};
        // A ticket from before the first request must not match the empty starting state and pass
        // as taken.
        QTest::newRow("nothing is taken before an answer")
            << QStringList{"current c", "!taken c", "ask a", "!taken a", "!taken c"};
        QTest::newRow("the answer taken stays taken until a later one") << QStringList{
            "ask a", "take a", "taken a", "ask b", "taken a", "!taken b", "take b", "taken b", "!taken a"};
        QTest::newRow("an older answer taken late is not the one taken")
            << QStringList{"ask a", "ask b", "take b", "take a", "taken b", "!taken a"};
        // After invalidation even a fresh current ticket is not taken: the earlier answer no
        // longer stands for the present state.
        QTest::newRow("invalidate ends the answer taken")
            << QStringList{"ask a", "take a", "invalidate", "!taken a", "current c", "!taken c"};
    }
    void sequence() {
        QFETCH(QStringList, steps);
        LatestAnswer answers;
        std::map<QString, LatestAnswer::Ticket> tickets;
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const QString &word = words.first();
            // This step has no name, so it is handled before the check for two words.
            if (word == u"invalidate") {
                answers.invalidate();
                continue;
            }
            QCOMPARE(words.size(), 2);
            const QString &name = words.at(1);
            if (word == u"ask") {
                // Asking again under a used name replaces its ticket, so later steps mean the
                // newer one.
                tickets.insert_or_assign(name, answers.ask());
            } else if (word == u"current") {
                tickets.insert_or_assign(name, answers.current());
            } else {
                const auto found = tickets.find(name);
                // A misspelled name fails here and prints its step, instead of a ticket being made
                // up for it.
                QVERIFY2(found != tickets.end(), qPrintable(step));
                const LatestAnswer::Ticket ticket = found->second;
                // "!latest a" becomes the question "latest" with false expected.
                const bool expected = !word.startsWith(u'!');
                const QString question = expected ? word : word.mid(1);
                // The whole word is compared, not the question, so "!take a" ends as an unknown
                // step instead of taking the answer.
                if (word == u"take")
                    answers.take(ticket);
                else if (question == u"latest")
                    QVERIFY2(answers.isLatest(ticket) == expected, qPrintable(step));
                else if (question == u"newer")
                    QVERIFY2(answers.isNewerThanTaken(ticket) == expected, qPrintable(step));
                else if (question == u"taken")
                    QVERIFY2(answers.isTaken(ticket) == expected, qPrintable(step));
                else
                    QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLatestAnswer)
#include "tst_latest_answer.moc"
