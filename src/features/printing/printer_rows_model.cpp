/*
 * Turns a printer record and its last known status into the texts, icon and flags of one row, and
 * hands them to QML by role. PrinterRow::of does all the wording up front, so data() only picks
 * fields. A changed status or test therefore shows only once a new row is built and put into the
 * model.
 */
#include "features/printing/printer_rows_model.h"

using namespace Qt::StringLiterals;

QString printerRoleIcon(PrinterRole role) {
    switch (role) {
    case PrinterRole::kitchen:
        return u"soup_kitchen"_s;
    case PrinterRole::invoice:
        return u"note"_s;
    case PrinterRole::receipt:
        // Receipt leaves the switch for the shared return below, which also covers a value outside
        // the enum.
        break;
    }
    return u"receipt"_s;
}

PrinterRow PrinterRow::of(const LocalPrinter &printer, std::optional<PrinterStatus> status, bool testing) {
    PrinterRow row{.key = printer.id,
                   .name = printer.name,
                   .icon = printerRoleIcon(printer.role),
                   .isDefault = printer.isDefault,
                   .testing = testing};
    // Trimming drops the space left at the end when where() is empty, as for a Bluetooth printer
    // whose MAC is an empty text.
    row.meta = {printer.role.label(), (printer.transport.label() + u' ' + printer.where()).trimmed(),
                printer.paper};
    // A single copy is the usual case and goes unmentioned; 3 adds "3 copies".
    if (printer.copies >= 2) row.meta.append(QString::number(printer.copies) + u" copies"_s);
    if (printer.cutPaper) row.meta.append(u"Cut"_s);
    if (printer.openDrawer) row.meta.append(u"Kick"_s);
    // No status means no answer yet, which is kept apart from the unknown status, itself an
    // answer.
    if (!status) {
        row.statusText = u"Checking\u2026"_s;
        row.statusTone = u"muted"_s;
    } else if (*status == PrinterStatus::ready || *status == PrinterStatus::unknown) {
        // A printer that cannot say more about itself answered, which is all "Reachable" claims.
        row.statusText = *status == PrinterStatus::ready ? u"Ready"_s : u"Reachable"_s;
        row.statusTone = u"success"_s;
    } else {
        row.statusText = status->message();
        row.statusTone = u"danger"_s;
    }
    return row;
}

QVariant PrinterRowsModel::data(const QModelIndex &index, int role) const {
    const PrinterRow *row = rowAt(index);
    // An index without a row gives an invalid QVariant.
    if (!row) return {};
    switch (role) {
    case PrinterIdRole:
        return row->key;
    case Qt::DisplayRole:
    case NameRole:
        return row->name;
    case IconRole:
        return row->icon;
    case IsDefaultRole:
        return row->isDefault;
    case MetaRole:
        return row->meta;
    case StatusTextRole:
        return row->statusText;
    case StatusToneRole:
        return row->statusTone;
    case TestingRole:
        return row->testing;
    default:
        return {};
    }
}

QHash<int, QByteArray> PrinterRowsModel::roleNames() const {
    // QML delegates bind to these names, so renaming one here breaks them without a compile error.
    return {{PrinterIdRole, "printerId"},   {NameRole, "name"},      {IconRole, "icon"},
            {IsDefaultRole, "isDefault"},   {MetaRole, "meta"},      {StatusTextRole, "statusText"},
            {StatusToneRole, "statusTone"}, {TestingRole, "testing"}};
}
