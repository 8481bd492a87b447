/*
 * Keeps what the customer display has on screen: the state, the theme tokens made from its colour,
 * and the order lines as a list model. `render` parses a received text and passes it to `show`,
 * which updates all three before emitting `stateChanged`, so a listener never sees a new state
 * beside old lines. `ready` is emitted once, after the QML component is complete.
 */
#include "features/display/customer_display_app.h"

#include "core/bounded_json.h"
#include "core/money.h"

#include <QMetaObject>

int DisplayLinesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant DisplayLinesModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const DisplayLine &line = m_lines[std::size_t(index.row())];
    switch (role) {
    case NameRole:
        return line.name;
    case QuantityRole:
        return qlonglong(line.quantity);
    case AmountRole:
        return line.amount;
    case AnswersRole:
        return line.answers.join(QStringLiteral(" · "));
    default:
        return {};
    }
}

QHash<int, QByteArray> DisplayLinesModel::roleNames() const {
    return {{NameRole, "name"}, {QuantityRole, "quantity"}, {AmountRole, "amount"}, {AnswersRole, "answers"}};
}

void DisplayLinesModel::replace(const std::vector<DisplayLine> &next) {
    // Rows are matched by position, not by identity. Going from A, B to A, C, D leaves row 0
    // alone, changes row 1 and inserts row 2; dropping A from A, B, C rewrites rows 0 and 1 and
    // removes row 2.
    const std::size_t kept = std::min(m_lines.size(), next.size());
    for (std::size_t at = 0; at < kept; ++at) {
        if (m_lines[at] == next[at]) continue;
        m_lines[at] = next[at];
        const QModelIndex changed = index(int(at));
        emit dataChanged(changed, changed);
    }
    if (next.size() > m_lines.size()) {
        // The last row is inclusive, hence the -1: growing from 2 lines to 4 announces rows 2 to
        // 3. The vector may change only between the begin and end calls.
        beginInsertRows({}, int(m_lines.size()), int(next.size()) - 1);
        m_lines.insert(m_lines.end(), next.begin() + std::ptrdiff_t(kept), next.end());
        endInsertRows();
    } else if (next.size() < m_lines.size()) {
        beginRemoveRows({}, int(next.size()), int(m_lines.size()) - 1);
        m_lines.resize(next.size());
        endRemoveRows();
    }
}

CustomerDisplayAppState::CustomerDisplayAppState(QObject *parent)
    : QObject(parent), m_lines(new DisplayLinesModel(this)), m_tokens(tokensFor(std::nullopt)) {}

bool CustomerDisplayAppState::render(const QString &json) {
    const bounded_json::Json map = bounded_json::parse(json.toUtf8());
    std::optional<DisplayState> next = DisplayState::fromJson(map);
    // A text that makes no state leaves the present one on screen.
    if (!next) return false;
    show(std::move(*next));
    return true;
}

void CustomerDisplayAppState::show(DisplayState state) {
    m_state = std::move(state);
    m_tokens = tokensFor(m_state.primary);
    m_lines->replace(m_state.lines);
    emit stateChanged();
}

void CustomerDisplayAppState::forget() { show(DisplayState{}); }

TavriloTokens CustomerDisplayAppState::tokensFor(const std::optional<std::int64_t> &primary) {
    if (!primary) return TavriloTokens::light.branded(std::nullopt);
    // The mask keeps the low 32 bits as alpha, red, green and blue: 4294901760 gives back
    // 0xFFFF0000, opaque red.
    return TavriloTokens::light.branded(QColor::fromRgba(QRgb(std::uint32_t(*primary & 0xFFFFFFFF))));
}

void CustomerDisplayAppState::componentComplete() {
    // Queued, so whoever built the screen has connected before it is said.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked when the queued call runs, so two completions queued together still emit
            // `ready` once.
            if (m_saidReady) return;
            m_saidReady = true;
            emit ready();
        },
        Qt::QueuedConnection);
}

QString DisplayFigures::money(double amount, const QString &symbol) { return Money::format(amount, symbol); }

QStringList DisplayFigures::figureParts(double amount) {
    const QString text = Money::format(amount, u"");
    const qsizetype point = text.lastIndexOf(u'.');
    if (point < 0) return {text, QString()};
    // The point stays with the second part: "12.50" gives "12" and ".50". There are two parts even
    // without a point, so a caller can index both.
    return {text.left(point), text.mid(point)};
}
