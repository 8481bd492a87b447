import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrilo

// Under a record held on the till that the service refused: "Send again" and, for who may,
// "Drop", which asks first. Its controls are "<names>-send-again", "<names>-drop" and the
// question's "<names>-drop-confirm" and "<names>-drop-keep".
RowLayout {
    id: bar

    property string names: objectName
    property bool mayDrop: false
    property string dropTitle
    property string dropBody

    signal sendAgain()
    signal drop()

    spacing: 4

    TextAction {
        objectName: bar.names + "-send-again"
        text: "Send again"
        onClicked: bar.sendAgain()
    }
    TextAction {
        objectName: bar.names + "-drop"
        visible: bar.mayDrop
        text: "Drop"
        onClicked: question.open()
    }

    DropConfirmDialog {
        id: question
        objectName: bar.names + "-drop-dialog"
        names: bar.names + "-drop"
        title: bar.dropTitle
        body: bar.dropBody
        onConfirmed: bar.drop()
    }
}
