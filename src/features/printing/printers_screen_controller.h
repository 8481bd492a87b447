#pragma once

// The logic of the printers screen: this till's printers with a live status each, the test print,
// adding and editing through the printer form, removal, and the branch's printers this till may
// adopt. The rows follow the till's printer list whenever it changes; statuses are asked when the
// screen opens and after a save, never on a timer. Everything that ends after the screen has gone
// changes nothing.

#include "core/registry.h"
#include "features/printing/printer_records.h"
#include "features/printing/printer_rows_model.h"
#include "platform/printer_status.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class CurrentPrintService;
class LocalPrinters;
class NoticeMessenger;
class QQuickItem;
class TavriloApi;

class PrintersScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PrinterRowsModel *rows READ rows CONSTANT)
    // The till has no printer: the screen warns that nothing prints.
    Q_PROPERTY(bool noPrinter READ noPrinter NOTIFY stateChanged)
    // The branch's printers this till may adopt: {id, name, icon, meta}.
    Q_PROPERTY(QVariantList suggestions READ suggestionCards NOTIFY stateChanged)
public:
    // On the registry of the current generation.
    explicit PrintersScreenController(QObject *parent = nullptr);
    explicit PrintersScreenController(Registry &registry, QObject *parent = nullptr);

    PrinterRowsModel *rows() { return &m_rows; }
    bool noPrinter() const;
    QVariantList suggestionCards() const;
    const QList<LocalPrinter> &suggestions() const { return m_suggestions; }
    const QList<LocalPrinter> &branchPrinters() const { return m_branchPrinters; }

    // Reads the list, the branch's printers and every printer's state; the screen calls it once shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void testPrint(const QString &id);
    // Opens the printer form over `context` for the till's printer `id`, or a new one for "".
    Q_INVOKABLE void edit(QQuickItem *context, const QString &id);
    // Opens the form filled with a branch printer; only its "Save printer" adopts it.
    Q_INVOKABLE void adopt(QQuickItem *context, const QString &id);
    // After the screen's confirmation.
    Q_INVOKABLE void remove(const QString &id);

signals:
    void stateChanged();

private:
    void follow();
    bool live() const;
    void rebuildRows();
    std::optional<LocalPrinter> tillPrinter(const QString &id) const;

    QCoro::Task<> refresh();
    QCoro::Task<> probe(LocalPrinter printer);
    QCoro::Task<> runTest(LocalPrinter printer);
    QCoro::Task<> runEdit(QPointer<QQuickItem> context, std::optional<LocalPrinter> printer);
    QCoro::Task<> runRemove(QString id);

    QPointer<Registry> m_registry;
    LocalPrinters *m_printers = nullptr;
    CurrentPrintService *m_printing = nullptr;
    TavriloApi *m_api = nullptr;
    NoticeMessenger *m_notices = nullptr;

    PrinterRowsModel m_rows;
    QHash<QString, PrinterStatus> m_statuses;
    QSet<QString> m_testing;
    QList<LocalPrinter> m_branchPrinters;
    QList<LocalPrinter> m_suggestions;
};
