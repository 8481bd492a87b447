#pragma once

// The printers screen's rows, one per printer of the till, changed by rows: a printer that answers
// its probe or starts a test print is one changed row.

#include "features/printing/printer_records.h"
#include "platform/printer_status.h"
#include "screen_kit/keyed_rows.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct PrinterRow {
    // The printer's id.
    QString key{};
    QString name{};
    QString icon{};
    bool isDefault = false;
    QStringList meta{};
    QString statusText{};
    // "muted", "success" or "danger".
    QString statusTone{};
    bool testing = false;

    bool operator==(const PrinterRow &) const = default;

    // `status` is none until the printer has answered.
    static PrinterRow of(const LocalPrinter &printer, std::optional<PrinterStatus> status, bool testing);
};

// The role's icon on rows and suggestion cards.
QString printerRoleIcon(PrinterRole role);

class PrinterRowsModel : public KeyedRows<PrinterRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the printers screen's controller holds it")
public:
    enum Role {
        PrinterIdRole = Qt::UserRole + 1,
        NameRole,
        IconRole,
        IsDefaultRole,
        MetaRole,
        StatusTextRole,
        StatusToneRole,
        TestingRole,
    };

    using KeyedRows::KeyedRows;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
