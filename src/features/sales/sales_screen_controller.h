#pragma once

// The logic of "Sales on this till": the day and drawer picked, the reads behind them (the day's
// sales, the drawer's sales, the outbox rows and the drawer's figures), and "Print again". Reads
// happen only at start, on "Refresh" and "Try again", and on a pick; nothing is polled. A result
// is applied only while the day and drawer it was read for are still the ones picked, so a slow
// earlier read never replaces what a later pick shows.

#include "core/latest_answer.h"
#include "core/registry.h"
#include "data/db/drawer_tables.h"
#include "features/sales/sales_board.h"
#include "features/sales/sales_cards_model.h"
#include "features/sales/sales_reads.h"
#include "features/sales/sales_shifts.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <set>

class CurrentShift;
class OfflineStore;
class MenuHolder;
class TerminalNotifier;

class SalesScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The first day read is running: only a spinner shows.
    Q_PROPERTY(bool firstRead READ firstRead NOTIFY stateChanged)
    Q_PROPERTY(bool reading READ reading NOTIFY stateChanged)
    // Shown instead of the board when the day could not be read; empty otherwise.
    Q_PROPERTY(QString readProblem READ readProblem NOTIFY stateChanged)
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY stateChanged)
    Q_PROPERTY(QString shiftLabel READ shiftLabel NOTIFY stateChanged)
    Q_PROPERTY(QString printSentence READ printSentence NOTIFY stateChanged)
    Q_PROPERTY(QString tillName READ tillName NOTIFY stateChanged)
    Q_PROPERTY(QString cashierName READ cashierName NOTIFY stateChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY stateChanged)
    Q_PROPERTY(QString drawerText READ drawerText NOTIFY stateChanged)
    // The warning that the list shown is an older copy; empty when it is not one.
    Q_PROPERTY(QString copyNotice READ copyNotice NOTIFY stateChanged)
    // Cells of the drawer figures ({label, hasAmount, amount, tone, lines}); empty without figures.
    Q_PROPERTY(QVariantList figures READ figures NOTIFY stateChanged)
    Q_PROPERTY(QString figuresCopyNote READ figuresCopyNote NOTIFY stateChanged)
    Q_PROPERTY(QString wholeDayNote READ wholeDayNote NOTIFY stateChanged)
    Q_PROPERTY(bool boardShown READ boardShown NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY stateChanged)
    Q_PROPERTY(SalesLanesModel *lanes READ lanes CONSTANT)
    // The drawer picker's rows ({id, title, subtitle, openNow, selected}), the whole day last (id -1).
    Q_PROPERTY(QVariantList shiftChoices READ shiftChoices NOTIFY stateChanged)
    // The date picker's bounds and first day, as year-month-day texts.
    Q_PROPERTY(QString earliestDay READ earliestDay NOTIFY stateChanged)
    Q_PROPERTY(QString latestDay READ latestDay NOTIFY stateChanged)
    Q_PROPERTY(QString firstShownDay READ firstShownDay NOTIFY stateChanged)
public:
    // On the registry of the current generation.
    explicit SalesScreenController(QObject *parent = nullptr);
    explicit SalesScreenController(Registry &registry, QObject *parent = nullptr);

    bool firstRead() const { return m_reading && !m_picture.daySales; }
    bool reading() const { return m_reading; }
    QString readProblem() const { return m_readProblem.value_or(QString()); }
    QString dayLabel() const { return m_picture.pickedDay.value_or(QStringLiteral("Any day")); }
    QString shiftLabel() const;
    QString printSentence() const { return m_printSentence.value_or(QString()); }
    QString tillName() const;
    QString cashierName() const { return m_cashier.value_or(QString()); }
    bool drawerOpen() const;
    QString drawerText() const;
    QString copyNotice() const;
    QVariantList figures() const;
    QString figuresCopyNote() const;
    // Empty while there are figures, a drawer is picked or the day had none.
    QString wholeDayNote() const;
    bool boardShown() const { return m_boardShown; }
    QString emptyText() const;
    QString currencySymbol() const;
    SalesLanesModel *lanes() { return &m_lanes; }
    QVariantList shiftChoices() const;
    QString earliestDay() const { return salesDayText(dateBounds().earliest); }
    QString latestDay() const { return salesDayText(dateBounds().latest); }
    QString firstShownDay() const { return salesDayText(dateBounds().shown); }

    const SalesPicture &picture() const { return m_picture; }
    std::vector<SalesShift> shifts() const;
    SalesDateBounds dateBounds() const;
    // Order ids whose receipt is being printed again.
    const std::set<std::int64_t> &printing() const { return m_picture.printing; }

    // Picks the business date and the current drawer, then reads; the screen calls it once shown.
    Q_INVOKABLE void start();
    // "Refresh" and "Try again": the day, the drawer, the outbox rows and the figures again.
    Q_INVOKABLE void load();
    // A choice's "id" text from the picker: a drawer's id, or "-1" for the whole day. A text that
    // is no id picks nothing.
    Q_INVOKABLE void pickShift(const QString &id);
    // A year-month-day text the date picker offers.
    Q_INVOKABLE void pickDay(const QString &day);
    Q_INVOKABLE bool offersDay(const QString &day) const;
    // "Print again" of a sale card, given by its "orderId" text.
    Q_INVOKABLE void reprint(const QString &orderId);
    // "Show n more": the lane stays whole for the screen's life.
    Q_INVOKABLE void openLane(const QString &key);
    // A sale card's tap: that sale, as the board read it, opens as a page over the window of
    // `context`. When an action of the page went through, everything is read again as the page
    // closes, as "Refresh" does.
    Q_INVOKABLE void openSale(QQuickItem *context, const QString &laneKey, const QString &cardKey);

signals:
    void stateChanged();

private:
    void follow();
    bool pickedDrawerClosed() const;
    bool live() const;
    std::optional<std::int64_t> terminalId() const;
    std::optional<QString> businessDate() const;
    std::optional<std::int64_t> currentShiftId() const;
    // Works the board out again and tells the screen. While a waiting sale the lanes show has no
    // card yet, its row is read first and the board is worked out once it is in.
    void refresh();
    // Tells the screen of a change the lanes do not show (the figures, the reading flag).
    void publish() { emit stateChanged(); }
    // The menu names the waiting sales' products: their cards are made again.
    void menuChanged();
    QCoro::Task<> readWaitingCards(std::vector<std::int64_t> ids);
    // The open drawer's record changed: the board again, and the figures when they are that drawer's.
    void drawerChanged();

    QCoro::Task<> runLoad();
    // The day's list; false when a later read overtook it.
    QCoro::Task<bool> loadDay(LatestAnswer::Ticket read);
    QCoro::Task<> runShiftPick();
    // Reads the outbox sales the lanes may show as waiting.
    QCoro::Task<> loadWaiting();
    QCoro::Task<> loadShiftList();
    // Never throws: a drawer list that cannot be read leaves the one shown.
    QCoro::Task<> readShiftList();
    QCoro::Task<> loadFigures();
    QCoro::Task<> reloadFigures();
    QCoro::Task<> runReprint(std::int64_t orderId);
    QCoro::Task<> showSale(QQuickItem *context, SalesJson order);

    QPointer<Registry> m_registry;
    OfflineStore *m_store = nullptr;
    TerminalNotifier *m_terminal = nullptr;
    CurrentShift *m_shift = nullptr;
    MenuHolder *m_menu = nullptr;

    // The open drawer's record as last seen.
    std::optional<LocalShift> m_drawer;
    SalesPicture m_picture;
    // The sales read as waiting hold those sent at or after this time; none: no sent ones.
    std::optional<UtcTime> m_waitingSince;
    bool m_reading = true;
    std::optional<QString> m_readProblem;
    std::optional<QString> m_printSentence;
    std::optional<SalesJson> m_figures;
    std::optional<UtcTime> m_figuresCopiedAt;
    std::optional<QString> m_cashier;
    bool m_boardShown = false;
    // Rows of waiting sales are being read for their cards.
    bool m_readingCards = false;
    // Moves on when the waiting sales are read again or the menu changes: cards read before are
    // not kept.
    int m_cardsGeneration = 0;
    // Day reads and picks of the drawer, so a late result knows it was overtaken.
    LatestAnswer m_dayReads;
    LatestAnswer m_shiftPicks;
    SalesLanesModel m_lanes;
};
