import QtQuick
import Tavrilo

// The customer-facing display application. It shows an empty page in the light look until the
// display bridge feeds it what to draw.
Rectangle {
    objectName: "customer-display"
    color: TavriloTheme.tokens.background
}
