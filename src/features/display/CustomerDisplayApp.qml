import QtQuick

// The customer-facing display application. It shows an empty light page until the display
// bridge feeds it what to draw.
Rectangle {
    objectName: "customer-display"
    color: "#F3F4F1"
}
