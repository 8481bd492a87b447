import QtQuick
import Tavrilo

// The product's logo at a given height. The adaptive lockup picks the white logo on a dark theme
// and the ink one on a light theme. When the image is not shipped, the word "Tavrilo" stands in
// its place.
Item {
    id: lockup

    property string asset: "assets/brand/logo.png"
    property real lockupHeight: 46
    // Width divided by height.
    property real aspect: 2.619047619047619
    property bool adaptive: false
    // The fallback word is white when the lockup stands on a dark fill.
    property bool overDark: false

    readonly property string shownAsset: adaptive
        ? (TavriloTheme.colorScheme.dark ? "assets/brand/logo-white.png" : "assets/brand/logo.png")
        : asset
    readonly property real shownAspect: adaptive
        ? (TavriloTheme.colorScheme.dark ? 3.259259259259259 : 2.619047619047619)
        : aspect
    readonly property bool fallbackWhite: adaptive ? TavriloTheme.colorScheme.dark : overDark
    readonly property url found: Assets.find(shownAsset)

    implicitHeight: lockupHeight
    implicitWidth: found.toString() !== "" ? lockupHeight * shownAspect : word.implicitWidth

    Image {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: lockup.found.toString() !== ""
        source: lockup.found
        height: lockup.lockupHeight
        width: lockup.lockupHeight * lockup.shownAspect
        sourceSize.height: lockup.lockupHeight * 2
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }

    PlainText {
        id: word
        objectName: "brand-lockup-word"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: lockup.found.toString() === ""
        style: TavriloTheme.headlineMedium
        weight: Font.Bold
        color: lockup.fallbackWhite ? TavriloTheme.tokens.onPrimary : TavriloTheme.tokens.ink
        text: "Tavrilo"
    }
}
