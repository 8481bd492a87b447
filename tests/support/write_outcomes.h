#pragma once

// The answers a write of money can end in, for a table of tests: no answer at all, a 5xx, a proxy's
// page with status 200, a 2xx without the record (after each of which the service may have taken the
// write or not), and a refusal, which is an outcome.

#include "support/fake_service.h"

#include <QString>
#include <QTest>

// Adds the columns "answer" (what the fake service does) and "error" (the sentence shown) and one
// row per answer: `unknown` after the four that say nothing of the outcome, `refusal` after a 422
// that says `refusal`.
inline void writeOutcomeRows(const QString &unknown, const QString &refusal) {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");
    QTest::newRow("no answer") << QStringLiteral("drop") << unknown;
    QTest::newRow("503") << QStringLiteral("503") << unknown;
    QTest::newRow("a page with 200") << QStringLiteral("page") << unknown;
    QTest::newRow("201 without the record") << QStringLiteral("empty") << unknown;
    QTest::newRow("refused") << QStringLiteral("422") << refusal;
}

// Makes `route` answer as the row's "answer" says; a refusal says `refusal`.
inline void answerWrite(FakeRoute &route, const QString &answer, const QString &refusal) {
    if (answer == u"drop")
        route.drop();
    else if (answer == u"503")
        route.reply(503);
    else if (answer == u"page")
        route.replyRaw(200, "<html><body>Sign in to the wifi</body></html>", "text/html");
    else if (answer == u"empty")
        route.reply(201);
    else
        route.reply(422, {{"message", refusal.toStdString()}});
}
