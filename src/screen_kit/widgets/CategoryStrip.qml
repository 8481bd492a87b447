import QtQuick
import Tavrilo

// The category strip, 60 high, scrolling sideways: "All", one chip per category, then the number of
// products when `total` is given. Selection is the caller's: the strip marks the chip of
// `selectedId` (null for "All") and calls `selectAction(id)` with a category id, or null for "All".
//
// `categories` is a list of {id, name, imageUrl}; `counts` an object from category id to count,
// whose key "" holds the count of all products; `total` below 0 shows no total.
HorizontalScroll {
    id: strip

    property var categories: []
    property var selectedId: null
    property var selectAction: null
    property var counts: ({})
    property int total: -1

    function countOf(key) {
        const value = counts ? counts[key] : undefined
        return value === undefined ? -1 : value
    }
    function select(id) {
        if (selectAction) selectAction(id)
    }

    implicitHeight: 60

    Row {
        height: strip.height
        spacing: 8
        leftPadding: 12
        rightPadding: 12

        CategoryChip {
            objectName: "category-chip-all"
            anchors.verticalCenter: parent.verticalCenter
            name: "All"
            count: strip.countOf("")
            selected: strip.selectedId === null || strip.selectedId === undefined
            tapAction: () => strip.select(null)
        }
        Repeater {
            model: strip.categories
            CategoryChip {
                required property var modelData
                objectName: "category-chip-" + modelData.id
                anchors.verticalCenter: parent.verticalCenter
                name: modelData.name ?? ""
                imageUrl: modelData.imageUrl ?? ""
                count: strip.countOf(String(modelData.id))
                selected: strip.selectedId !== null && strip.selectedId !== undefined
                          && String(strip.selectedId) === String(modelData.id)
                tapAction: () => strip.select(modelData.id)
            }
        }
        StripTotal {
            objectName: "strip-total"
            visible: strip.total >= 0
            anchors.verticalCenter: parent.verticalCenter
            count: Math.max(0, strip.total)
        }
    }
}
