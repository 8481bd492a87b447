/*
 * Pins down two conversions: one UTF-16 string to UTF-8 through ToUtf8, and a C-style argument
 * vector to a list of UTF-8 arguments through CommandLineArguments. Both share two rules: text
 * that cannot be converted becomes an empty string, and long text is cut to 32767 UTF-16 units
 * without splitting a surrogate pair. The tests are table driven, so a new case is a new row in a
 * _data function, whose column names must match the QFETCH names in the test it feeds.
 */
#include "runner/command_line.h"

#include <QTest>

#include <vector>

namespace {
QString repeated(char16_t unit, qsizetype count) { return QString(count, QChar(unit)); }

const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
} // namespace

class TestArguments : public QObject {
    Q_OBJECT

private slots:
    void convertsOneArgument_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");

        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("ascii") << QStringLiteral("--kiosk") << QByteArray("--kiosk");
        // The literal is split before "e" because a hex escape takes in every hex digit that
        // follows, so "\x9Fe" would be read as one escape.
        QTest::newRow("latin and euro") << QString::fromUtf8("Grüße 5€")
                                        << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                      "e 5\xE2\x82\xAC");
        QTest::newRow("surrogate pair") << pair << QByteArray("\xF0\x9F\x98\x80");

        // One unpaired half empties the whole result; the valid "ab" beside it is not kept either.
        QTest::newRow("lone high surrogate") << QStringLiteral("ab") + QChar(0xD83D) << QByteArray();
        QTest::newRow("lone low surrogate") << QChar(0xDE00) + QStringLiteral("ab") << QByteArray();
        QTest::newRow("pair halves reversed") << QString(QChar(0xDE00)) + QChar(0xD83D) << QByteArray();

        QTest::newRow("longest kept whole") << repeated(u'a', 32767) << QByteArray(32767, 'a');
        QTest::newRow("40000 units cut") << repeated(u'a', 40000) << QByteArray(32767, 'a');
        // The limit counts UTF-16 units, not bytes: 32765 + 2 = 32767 units fit, although they
        // make 32769 bytes of UTF-8.
        QTest::newRow("pair ends exactly at the cut") << repeated(u'a', 32765) + pair + repeated(u'b', 10)
                                                      << QByteArray(32765, 'a') + "\xF0\x9F\x98\x80";
        // Keeping half a pair would make the whole argument unconvertible.
        QTest::newRow("cut falls inside a pair")
            << repeated(u'a', 32766) + pair + repeated(u'b', 10) << QByteArray(32766, 'a');
        // The bad unit sits at index 32767, the first one dropped, so the cut has to come before
        // the check for lone surrogates.
        QTest::newRow("lone surrogate beyond the cut")
            << repeated(u'a', 32767) + QChar(0xD83D) << QByteArray(32767, 'a');
    }

    void convertsOneArgument() {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        QCOMPARE(ToUtf8(text), utf8);
    }

    void takesTheArgumentsAfterTheProgramName_data() {
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::addColumn<QList<QByteArray>>("arguments");

        QTest::newRow("none") << QList<QByteArray>{"/opt/tavrilo/tavrilo_pos"} << QList<QByteArray>{};
        QTest::newRow("in order, empty one kept")
            << QList<QByteArray>{"tavrilo_pos", "one", "", "three"} << QList<QByteArray>{"one", "", "three"};
        QTest::newRow("utf-8 passes unchanged") << QList<QByteArray>{"tavrilo_pos", "Kasa \xC3\xA7"
                                                                                    "ek\xC3\xA7"
                                                                                    "ek \xF0\x9F\x98\x80"}
                                                << QList<QByteArray>{"Kasa \xC3\xA7"
                                                                     "ek\xC3\xA7"
                                                                     "ek \xF0\x9F\x98\x80"};
        QTest::newRow("invalid byte gives an empty string in its place")
            << QList<QByteArray>{"tavrilo_pos", "a",
                                 "b\xFF"
                                 "c",
                                 "d"}
            << QList<QByteArray>{"a", "", "d"};
        // These bytes would decode to U+D83D, a high surrogate, which UTF-8 does not allow.
        QTest::newRow("encoded surrogate is invalid")
            << QList<QByteArray>{"tavrilo_pos", "\xED\xA0\xBD"} << QList<QByteArray>{""};
        QTest::newRow("truncated sequence is invalid")
            << QList<QByteArray>{"tavrilo_pos", "x\xE2\x82"} << QList<QByteArray>{""};
        QTest::newRow("long argument cut") << QList<QByteArray>{"tavrilo_pos", QByteArray(40000, 'z')}
                                           << QList<QByteArray>{QByteArray(32767, 'z')};
    }

    void takesTheArgumentsAfterTheProgramName() {
        QFETCH(QList<QByteArray>, argv);
        QFETCH(QList<QByteArray>, arguments);
        // The pointers borrow the bytes held by argv, which has to outlive the call.
        std::vector<const char *> pointers;
        for (const QByteArray &argument : argv)
            pointers.push_back(argument.constData());
        // Ends the vector with a null as main's argv does; the count passed below leaves it out.
        pointers.push_back(nullptr);
        QCOMPARE(CommandLineArguments(int(argv.size()), pointers.data()), arguments);
    }
};

QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
