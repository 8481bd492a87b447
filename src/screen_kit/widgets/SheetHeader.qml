import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// The title row at the top of bottom sheets and pick dialogs. Close runs `closeAction`, or when
// none is given asks the navigator to close the sheet.
Item {
    id: header

    property string title
    property string subtitle
    property var closeAction: null
    // The stack of pages this header stands in, if any.
    property var navigator: {
        for (let p = header.parent; p; p = p.parent)
            if (p instanceof StackView) return p
        return null
    }

    implicitWidth: 20 + column.implicitWidth + 12 + close.implicitWidth + 12
    implicitHeight: 20 + Math.max(column.implicitHeight, close.implicitHeight) + 16

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.topMargin: 20
        anchors.rightMargin: 12
        anchors.bottomMargin: 16
        spacing: 12

        ColumnLayout {
            id: column
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4

            PlainText {
                objectName: "sheet-header-title"
                Layout.fillWidth: true
                style: TavriloTheme.titleLarge
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: header.title
            }
            PlainText {
                objectName: "sheet-header-subtitle"
                Layout.fillWidth: true
                visible: header.subtitle !== ""
                style: TavriloTheme.eyebrowStyle
                size: 11
                spacing: 1.0
                color: TavriloTheme.tokens.inkFaint
                elide: Text.ElideRight
                text: header.subtitle.toUpperCase()
            }
        }

        SquareAction {
            id: close
            objectName: "sheet-header-close"
            Layout.alignment: Qt.AlignTop
            icon.name: "close"
            tooltip: "Close"
            size: 48
            tapAction: header.closeAction ? header.closeAction : header.closeOnNavigator
        }
    }

    function closeOnNavigator() {
        if (navigator && navigator.depth > 1) navigator.pop()
    }
}
