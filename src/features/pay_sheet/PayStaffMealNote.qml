import QtQuick
import Tavrilo

// What the staff member's meal allowance covers of this sale.
PayNotePanel {
    property string line

    tone: NoticeTone.Success
    icon: "restaurant"
    small: true
    lines: [line]
}
