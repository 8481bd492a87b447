import QtQuick
import Tavrilo

// One line of small facts under a card's title, joined with " · " in capitals. Absent, empty and
// blank parts are left out; with none left the line takes no space.
PlainText {
    id: meta

    property var parts: []
    // The line's colour; `inkFaint` when none is given.
    property var lineColor: null

    text: {
        const kept = []
        for (const part of parts || []) {
            if (part === null || part === undefined) continue
            const s = String(part)
            if (s.trim() !== "") kept.push(s)
        }
        return kept.join(" · ").toUpperCase()
    }
    visible: text !== ""
    topPadding: 5
    style: TavriloTheme.eyebrowStyle
    size: 11
    spacing: 0.8
    color: lineColor ? lineColor : TavriloTheme.tokens.inkFaint
    maximumLineCount: 1
    elide: Text.ElideRight
}
