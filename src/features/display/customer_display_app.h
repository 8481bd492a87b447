#pragma once

// The customer-facing display application's side: the state it shows and how a new one reaches it.
// It starts idle, says `ready` once when its screen is built, and then shows whatever the last
// accepted `render` carried. `render` takes the JSON text of a state; the display's end of the
// channel (`DisplayReceiver`) calls it with what the till sends.

#include "features/display/display_state.h"
#include "screen_kit/theme/tavrilo_tokens.h"

#include <QAbstractListModel>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The shown lines, changed row by row: a new state moves only the rows that differ, so a line rung
// on a long order does not rebuild the list the customer is reading.
class DisplayLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the display application's lines")
public:
    enum Role { NameRole = Qt::UserRole + 1, QuantityRole, AmountRole, AnswersRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void replace(const std::vector<DisplayLine> &next);

private:
    std::vector<DisplayLine> m_lines;
};

class CustomerDisplayAppState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(QString shop READ shop NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(DisplayLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(double itemsTotal READ itemsTotal NOTIFY stateChanged)
    Q_PROPERTY(double discount READ discount NOTIFY stateChanged)
    Q_PROPERTY(double tax READ tax NOTIFY stateChanged)
    Q_PROPERTY(double total READ total NOTIFY stateChanged)
    Q_PROPERTY(bool hasPaid READ hasPaid NOTIFY stateChanged)
    Q_PROPERTY(double paid READ paid NOTIFY stateChanged)
    Q_PROPERTY(bool hasChange READ hasChange NOTIFY stateChanged)
    Q_PROPERTY(double change READ change NOTIFY stateChanged)
    // Empty when the state has none.
    Q_PROPERTY(QString orderNo READ orderNo NOTIFY stateChanged)
    // The light tokens in the state's brand colour, made again for every state.
    Q_PROPERTY(TavriloTokens tokens READ tokens NOTIFY stateChanged)
public:
    explicit CustomerDisplayAppState(QObject *parent = nullptr);

    const DisplayState &state() const { return m_state; }

    // Shows the state whose JSON text is `json`. False, with the shown state unchanged, when the
    // text is not a JSON object or does not read as a state.
    bool render(const QString &json);
    // Back to the first state, the welcome of no shop: the till that sent the states has gone (a
    // till wiped back to new must not leave its shop's welcome on the display).
    void forget();

    QString phase() const { return displayPhaseName(m_state.phase); }
    QString shop() const { return m_state.shop; }
    QString symbol() const { return m_state.symbol; }
    DisplayLinesModel *lines() const { return m_lines; }
    double itemsTotal() const { return m_state.itemsTotal; }
    double discount() const { return m_state.discount; }
    double tax() const { return m_state.tax; }
    double total() const { return m_state.total; }
    bool hasPaid() const { return m_state.paid.has_value(); }
    double paid() const { return m_state.paid.value_or(0); }
    bool hasChange() const { return m_state.change.has_value(); }
    double change() const { return m_state.change.value_or(0); }
    QString orderNo() const { return m_state.orderNo.value_or(QString()); }
    TavriloTokens tokens() const { return m_tokens; }
    // Whether `ready` has been said.
    bool saidReady() const { return m_saidReady; }

    // The light tokens with `primary` (ARGB) as their primary colour; their own without one.
    static TavriloTokens tokensFor(const std::optional<std::int64_t> &primary);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void stateChanged();
    // Once, after the screen is built: states may be sent from now on.
    void ready();

private:
    void show(DisplayState state);

    DisplayState m_state{};
    DisplayLinesModel *m_lines;
    TavriloTokens m_tokens;
    bool m_saidReady = false;
};

// The display's money texts as QML reaches them: `DisplayFigures.money(12.5, "Rs")`.
class DisplayFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "Rs 1,234.50".
    Q_INVOKABLE static QString money(double amount, const QString &symbol);
    // The amount without a symbol, cut at its last ".": ["1,234", ".50"].
    Q_INVOKABLE static QStringList figureParts(double amount);
};
