import QtQuick
import Tavrilo

// Stands in the totals table's place while a quote is fetched: four rounded bars as wide as the
// sheet, spaced like the table's rows.
Column {
    id: skeleton

    spacing: 14

    Repeater {
        model: 4

        Rectangle {
            width: skeleton.width
            height: 16
            radius: 8
            color: TavriloTheme.tokens.muted
        }
    }
}
