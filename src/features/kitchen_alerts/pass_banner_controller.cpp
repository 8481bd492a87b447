/*
 * Connects a banner in QML to the shared pass notifier. Changes of branch or `mine` go down
 * through tune() to the notifier's configure(), and its stateChanged comes back through rebuild(),
 * which makes all card rows anew. Banners share one notifier and count themselves on it with
 * hold() and letGo(), so that polling ends with the last of them. Without a live registry the
 * controller stays empty and its calls do nothing.
 */
#include "features/kitchen_alerts/pass_banner_controller.h"

#include "core/device_clock.h"
#include "core/json_values.h"

#include <QStringList>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

PlateRow PlateRow::of(const Plate &plate, UtcTime now, int warnMinutes) {
    const int minutes = plate.minutesStanding(now);
    QStringList line{plate.where()};
    if (minutes > 0) line.append(QString::number(minutes) + u'm');
    // Drops an empty place, so a plate with neither table nor order number shows "7m" and no
    // leading separator.
    line.removeAll(QString());
    const QString where = plate.where();
    const double whole = std::trunc(plate.quantity);
    // The count loses the fraction while the label keeps it: 1.5 gives "1×" on the card and "1.5 ×
    // " in the label. A plate is late from the warning minute itself, so 5 minutes with a warning
    // of 5 is late.
    return PlateRow{.key = QString::number(plate.id),
                    .plateId = plate.id,
                    .count = QString::number(std::abs(whole) < 1e15 ? qint64(whole) : 0) + u'×',
                    .name = plate.name,
                    .line = line.join(u" · "_s),
                    .late = minutes >= warnMinutes,
                    .label = u"Collected: "_s + plate.dish() + u" for "_s +
                             (where.isEmpty() ? u"this order"_s : where)};
}

QVariant PlateRowsModel::data(const QModelIndex &index, int role) const {
    const PlateRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case PlateIdRole:
        // Given as text, which collect() parses back, because a QML number holds whole values
        // exactly only up to 2^53.
        return json_values::idText(row->plateId);
    case CountRole:
        return row->count;
    case Qt::DisplayRole:
    case NameRole:
        return row->name;
    case LineRole:
        return row->line;
    case LateRole:
        return row->late;
    case LabelRole:
        return row->label;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlateRowsModel::roleNames() const {
    return {{PlateIdRole, "plateId"}, {CountRole, "count"}, {NameRole, "name"},
            {LineRole, "line"},       {LateRole, "late"},   {LabelRole, "label"}};
}

PassBannerController::PassBannerController(QObject *parent) : QObject(parent) {
    m_registry = Registry::currentOrNull();
    if (!m_registry || m_registry->isTornDown()) return;
    m_notifier = &m_registry->read(passProvider);
    m_notifier->hold();
    connect(m_notifier, &PassNotifier::stateChanged, this, &PassBannerController::rebuild);
    // Runs once control is back in the event loop. Properties set before then are only stored, as
    // tune() returns early, and a single configure() call then carries them all.
    QTimer::singleShot(0, this, [this] {
        m_tuned = true;
        tune();
    });
    // Shows at once the plates the shared notifier already holds for another banner.
    rebuild();
}

PassBannerController::~PassBannerController() {
    if (!m_notifier) return;
    m_notifier->letGo();
    // Delayed so that a banner taking this one's place can call hold() first: the count goes from
    // 1 to 0 to 1 and polling never stops. The lambda holds the notifier and not `this`, which is
    // gone by then.
    QTimer::singleShot(0, m_notifier.data(), [notifier = m_notifier] {
        if (notifier && notifier->holders() == 0) notifier->configure(false, std::nullopt);
    });
}

QVariant PassBannerController::branchId() const {
    return m_branchId ? QVariant(json_values::idText(*m_branchId)) : QVariant();
}

void PassBannerController::setBranchId(const QVariant &branchId) {
    const std::optional<qint64> next = json_values::wholeId(branchId.toString());
    if (next == m_branchId) return;
    m_branchId = next;
    emit tuningChanged();
    tune();
}

void PassBannerController::setMine(bool mine) {
    if (mine == m_mine) return;
    m_mine = mine;
    emit tuningChanged();
    tune();
}

void PassBannerController::tune() {
    if (!m_tuned || !m_notifier || !m_registry || m_registry->isTornDown()) return;
    // Also called without a branch, which makes the notifier stop.
    m_notifier->configure(true, m_branchId, m_mine);
}

// The minutes on the cards move only when this runs. A poll that is read publishes even when its
// plates are unchanged, and that keeps them current.
void PassBannerController::rebuild() {
    std::vector<PlateRow> rows;
    if (m_notifier && m_registry && !m_registry->isTornDown()) {
        const PassState &state = m_notifier->state();
        // One moment for every card of a build.
        const UtcTime now = m_registry->read(deviceClockProvider).now();
        QSet<QString> seen;
        for (const Plate &plate : state.plates) {
            PlateRow row = PlateRow::of(plate, now, state.warnMinutes);
            // Keeps keys unique, and the first plate wins. Plates that came without an id all have
            // the key "0", so one of them is shown.
            if (seen.contains(row.key)) continue;
            seen.insert(row.key);
            rows.push_back(std::move(row));
        }
    }
    m_rows.replace(std::move(rows));
    emit stateChanged();
}

void PassBannerController::collect(const QString &plateId) {
    const std::optional<qint64> id = json_values::wholeId(plateId);
    // The rows are not touched here; the card goes when the notifier publishes its shortened list.
    if (m_notifier && id) m_notifier->collect(*id);
}
