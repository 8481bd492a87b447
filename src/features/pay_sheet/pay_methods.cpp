/*
 * Works out, from the arguments alone, which payment tiles and quick cash amounts to offer and
 * which characters of a typed text stay.
 */
#include "features/pay_sheet/pay_methods.h"

#include "core/money.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

std::vector<MethodTile> methodTilesFor(const PaymentAccountList &accounts, bool mayGoOnAccount,
                                       bool salaryAllowed) {
    std::vector<MethodTile> tiles{{u"cash"_s, u"Cash"_s, u"payments"_s}};
    if (accounts.offers(u"card"_s)) tiles.push_back({u"card"_s, u"Card"_s, u"credit_card"_s});
    if (accounts.offers(u"wallet"_s)) tiles.push_back({u"wallet"_s, u"Wallet"_s, u"wallet"_s});
    if (accounts.offers(u"bank"_s)) tiles.push_back({u"bank"_s, u"Bank transfer"_s, u"account_balance"_s});
    if (mayGoOnAccount) tiles.push_back({u"credit"_s, u"On account"_s, u"receipt_long"_s});
    if (salaryAllowed) tiles.push_back({u"payroll"_s, u"On salary"_s, u"badge"_s});
    return tiles;
}

std::vector<double> cashNotesFor(double due) {
    std::vector<double> amounts;
    for (const double note : {100.0, 500.0, 1000.0, 5000.0, 10000.0}) {
        // With 1234.5 due the notes give 1300, 1500, 2000, 5000 and 10000, of which the first
        // three stay.
        const double amount = std::ceil(due / note) * note;
        // A due of 1000 drops its own multiples and leaves 5000 and 10000; 4800 reaches 5000 by
        // three notes but lists it once, and zero due gives no amounts.
        if (amount > due + 0.001 && std::find(amounts.begin(), amounts.end(), amount) == amounts.end())
            amounts.push_back(amount);
    }
    std::sort(amounts.begin(), amounts.end());
    if (amounts.size() > 3) amounts.resize(3);
    return amounts;
}

QString plainAmount(double amount) {
    const double rounded = Money::round(amount);
    // Tests the rounded amount, so the figure that decides on decimals is the one printed.
    if (rounded == std::floor(rounded)) return QString::number(rounded, 'f', 0);
    return QString::number(rounded, 'f', 2);
}

QString keptCharacters(const QString &typed, bool (*keeps)(QChar)) {
    QString kept;
    for (const QChar c : typed)
        if (keeps(c)) kept += c;
    return kept;
}

// Compares with the ASCII digits, as `QChar::isDigit` would also let digits of other scripts
// through.
bool payKeepsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool payKeepsFigure(QChar c) { return payKeepsDigit(c) || c == u'.'; }

bool payKeepsFigureOrComma(QChar c) { return payKeepsFigure(c) || c == u','; }

QString cardBinOf(const QString &typed) { return keptCharacters(typed, payKeepsDigit).left(6); }
