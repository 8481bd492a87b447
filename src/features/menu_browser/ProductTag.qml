import QtQuick
import Tavrilo

// The small tag beside a product's name: "DEAL" in the success colour for a deal, else the
// options colour (the accent).
Rectangle {
    id: tag

    property string label
    property bool deal: false

    readonly property color tone: deal ? TavriloTheme.tokens.success : TavriloTheme.tokens.secondary

    implicitWidth: word.implicitWidth + 12
    implicitHeight: word.implicitHeight + 4
    radius: 4
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)

    PlainText {
        id: word
        anchors.centerIn: parent
        style: TavriloTheme.eyebrowStyle
        size: 10
        spacing: 0.8
        color: tag.tone
        text: tag.label
    }
}
