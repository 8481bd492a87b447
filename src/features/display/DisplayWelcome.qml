import QtQuick
import Tavrilo

// No sale on the till: the logo, the shop's name in the brand colour and a welcome.
Item {
    id: welcome

    property string shop: "Tavrilo"
    property tavriloTokens tokens: TavriloTheme.tokens

    objectName: "display-welcome"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 900)
        spacing: 20

        BrandLockup {
            anchors.horizontalCenter: parent.horizontalCenter
            asset: "assets/brand/logo.png"
            lockupHeight: 72
        }
        PlainText {
            objectName: "display-welcome-shop"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: TavriloTheme.headlineMedium
            size: 48
            weight: Font.ExtraBold
            color: welcome.tokens.primary
            text: welcome.shop
        }
        PlainText {
            objectName: "display-welcome-text"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            style: TavriloTheme.titleLarge
            size: 28
            color: welcome.tokens.inkMuted
            text: "Welcome"
        }
    }
}
