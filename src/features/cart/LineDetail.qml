import QtQuick
import QtQuick.Layouts
import Tavrilo

// One detail under a cart line's title, with its amount at the right when it has one.
RowLayout {
    id: detail

    property string text
    property string amountText
    property bool italic: false
    property bool singleLine: false

    spacing: 8

    PlainText {
        objectName: "line-detail-text"
        Layout.fillWidth: true
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        font.italic: detail.italic
        wrapMode: detail.singleLine ? Text.NoWrap : Text.Wrap
        maximumLineCount: detail.singleLine ? 1 : 2
        elide: Text.ElideRight
        text: detail.text
    }
    PlainText {
        objectName: "line-detail-amount"
        visible: detail.amountText !== ""
        Layout.alignment: Qt.AlignTop
        style: TavriloTheme.figuresStyle
        size: 12
        color: TavriloTheme.tokens.inkMuted
        text: detail.amountText
    }
}
