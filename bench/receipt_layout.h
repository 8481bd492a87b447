#pragma once

// The 40-line text receipt the printing benchmark lays out, for the library's encoder and for the
// same source compiled inside the benchmark under another name.

#include <QByteArray>
#include <QString>

template <class Encoder> QByteArray receipt40Lines() {
    static const QString names[] = {QStringLiteral("Chicken tikka masala"), QStringLiteral("Garlic naan"),
                                    QStringLiteral("Mango lassi \u2014 large"),
                                    QStringLiteral("Vegetable biryani with raita")};
    Encoder out(48);
    out.init().align(u"center").bold().big().line(u"TAVRILO GRILL").big(false).bold(false);
    out.line(u"12 Mall Road, Lahore").line(u"Order #A-1042").align(u"left").rule();
    for (int i = 0; i < 40; ++i)
        out.row(QString::number(i % 3 + 1), names[i % 4], QStringLiteral("1,250.00"));
    out.rule().total(u"Subtotal", u"50,000.00").total(u"Tax 16%", u"8,000.00").total(u"TOTAL", u"58,000.00");
    out.pair(u"Cash", u"60,000.00").pair(u"Change", u"2,000.00").feed(1).cut();
    return out.bytes();
}
