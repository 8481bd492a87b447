#pragma once

// The printer form's logic: one printer of the till filled in from a given printer (one of the
// till's, or a branch printer it may adopt) or from nothing, plus what this computer can print on
// (the print system's printers, paired Bluetooth printers, built-in printers), found once after
// the form opens. It only hands back the filled-in printer; storing it is the printers screen's.

#include "core/registry.h"
#include "features/printing/channel_transports.h"
#include "features/printing/printer_records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

class DeviceClock;
class Spooler;

struct PrinterFormInputs {
    // None for a new printer; a branch suggestion is a given printer too.
    std::optional<LocalPrinter> printer{};
    // The till's whole list: the given printer is new when it is not on it.
    QList<LocalPrinter> tillPrinters{};
    // The branch's printers on the service, for the kitchen printer a row stands for.
    QList<LocalPrinter> branchPrinters{};
};

class PrinterFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the printers screen")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString host READ host NOTIFY stateChanged)
    Q_PROPERTY(QString port READ port NOTIFY stateChanged)
    // Shown under the address while what is typed there is not a bare address; empty otherwise.
    Q_PROPERTY(QString hostProblem READ hostProblem NOTIFY stateChanged)
    Q_PROPERTY(QString role READ role NOTIFY stateChanged)
    Q_PROPERTY(QVariantList roleChoices READ roleChoices CONSTANT)
    Q_PROPERTY(QString transport READ transport NOTIFY stateChanged)
    // {value, label}; a kept transport this computer cannot use comes last, marked so.
    Q_PROPERTY(QVariantList transportChoices READ transportChoices NOTIFY stateChanged)
    Q_PROPERTY(QString queueTitle READ queueTitle CONSTANT)
    Q_PROPERTY(QString noQueueNotice READ noQueueNotice CONSTANT)
    Q_PROPERTY(QStringList queues READ queues NOTIFY stateChanged)
    Q_PROPERTY(QString queue READ queue NOTIFY stateChanged)
    // {mac, name} of each paired device.
    Q_PROPERTY(QVariantList bonded READ bonded NOTIFY stateChanged)
    Q_PROPERTY(QString mac READ mac NOTIFY stateChanged)
    Q_PROPERTY(bool kitchenSection READ kitchenSection NOTIFY stateChanged)
    // {value, title, subtitle}, the value a printer's id as text; "None of them" ("0") first.
    Q_PROPERTY(QVariantList kitchenChoices READ kitchenChoices CONSTANT)
    Q_PROPERTY(QString serverPrinterId READ serverPrinterIdText NOTIFY stateChanged)
    Q_PROPERTY(QVariantList paperChoices READ paperChoices CONSTANT)
    Q_PROPERTY(QString paper READ paper NOTIFY stateChanged)
    Q_PROPERTY(QVariantList copyChoices READ copyChoices CONSTANT)
    Q_PROPERTY(int copies READ copies NOTIFY stateChanged)
    Q_PROPERTY(bool cut READ cut NOTIFY stateChanged)
    Q_PROPERTY(bool drawer READ drawer NOTIFY stateChanged)
    Q_PROPERTY(bool isDefault READ isDefault NOTIFY stateChanged)
    Q_PROPERTY(QString defaultLabel READ defaultLabel NOTIFY stateChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY stateChanged)
public:
    struct State {
        QString name{};
        QString host{};
        QString port = QStringLiteral("9100");
        PrinterRole role = PrinterRole::receipt;
        PrintTransport transport = PrintTransport::usb;
        QString paper = QStringLiteral("80mm");
        std::int64_t copies = 1;
        bool cut = true;
        bool drawer = false;
        bool isNew = true;
        bool isDefault = true;
        std::optional<QString> mac{};
        std::optional<QString> queue{};
        std::optional<std::int64_t> serverPrinterId{};
        QList<BluetoothPrinterTransport::BondedDevice> bonded{};
        QStringList queues{};
        bool sunmi = false;
        bool zcs = false;
    };

    // Starts looking for this computer's printers at once; the spooler and the clock must
    // outlive the controller.
    PrinterFormController(PrinterFormInputs inputs, std::shared_ptr<Spooler> spooler,
                          const DeviceClock &clock, QObject *parent = nullptr);
    // On the registry's spooler and clock.
    PrinterFormController(PrinterFormInputs inputs, Registry &registry, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    // Whether the search for this computer's printers has ended.
    bool discovered() const { return m_discovered; }
    // The printer "Save printer" closed the form with; none before, or when it closed otherwise.
    const std::optional<LocalPrinter> &result() const { return m_result; }

    // The transports offered here for a form whose transport is `current`, in the order shown.
    static QList<PrintTransport> offeredTransports(PrintTransport current, bool sunmiFound, bool zcsFound);

    QString title() const;
    QString name() const { return m_state.name; }
    QString host() const { return m_state.host; }
    QString port() const { return m_state.port; }
    QString hostProblem() const;
    QString role() const { return m_state.role.wire(); }
    QVariantList roleChoices() const;
    QString transport() const { return m_state.transport.wire(); }
    QVariantList transportChoices() const;
    static QString queueTitle();
    static QString noQueueNotice();
    QStringList queues() const { return m_state.queues; }
    QString queue() const { return m_state.queue.value_or(QString()); }
    QVariantList bonded() const;
    QString mac() const { return m_state.mac.value_or(QString()); }
    bool kitchenSection() const;
    QVariantList kitchenChoices() const;
    qint64 serverPrinterIdValue() const { return m_state.serverPrinterId.value_or(0); }
    QString serverPrinterIdText() const;
    QVariantList paperChoices() const;
    QString paper() const { return m_state.paper; }
    QVariantList copyChoices() const;
    int copies() const { return int(m_state.copies); }
    bool cut() const { return m_state.cut; }
    bool drawer() const { return m_state.drawer; }
    bool isDefault() const { return m_state.isDefault; }
    QString defaultLabel() const;
    bool complete() const;

    Q_INVOKABLE void setName(const QString &text);
    Q_INVOKABLE void setHost(const QString &text);
    Q_INVOKABLE void setPort(const QString &text);
    Q_INVOKABLE void setRole(const QString &wire);
    Q_INVOKABLE void setTransport(const QString &wire);
    Q_INVOKABLE void pickQueue(const QString &name);
    Q_INVOKABLE void pickMac(const QString &mac);
    // 0 clears the link to the service's kitchen printer.
    // A kitchen choice's value; "0" for none, and a text that is no id changes nothing.
    Q_INVOKABLE void pickServerPrinter(const QString &id);
    Q_INVOKABLE void setPaper(const QString &paper);
    Q_INVOKABLE void setCopies(int copies);
    Q_INVOKABLE void setCut(bool on);
    Q_INVOKABLE void setDrawer(bool on);
    Q_INVOKABLE void setDefault(bool on);
    // "Save printer": only while the form is complete.
    Q_INVOKABLE void save();
    // The header's close: the form ends without a printer.
    Q_INVOKABLE void cancel();

signals:
    void stateChanged();
    void discoveryEnded();
    void closeRequested();

private:
    QCoro::Task<> discover();
    bool hasOtherFor(PrinterRole role) const;
    void publish(State next);
    // Sets one field of the form and tells the screen.
    template <class Field, class Value> void setField(Field State::*field, Value &&value);

    QString m_title;
    QList<LocalPrinter> m_others;
    QList<LocalPrinter> m_branchKitchens;
    std::optional<QString> m_givenId;
    std::shared_ptr<Spooler> m_spooler;
    const DeviceClock &m_clock;
    State m_state;
    bool m_discovered = false;
    std::optional<LocalPrinter> m_result;
};
