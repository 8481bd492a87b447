import QtQuick
import Tavrilo

// How a sales channel's order is settled: a waiting line until a quote names the channel, then
// the channel, where the money is taken and, with a commission, what comes back.
Item {
    id: channel

    property PaySheetController controller: null

    readonly property var note: controller ? controller.notes.channelNote : ({ priced: false })

    implicitHeight: note.priced ? panel.implicitHeight : waiting.implicitHeight

    PlainText {
        id: waiting
        objectName: "pay.channel-waiting"
        width: channel.width
        visible: !channel.note.priced
        wrapMode: Text.Wrap
        style: TavriloTheme.bodySmall
        color: TavriloTheme.tokens.inkMuted
        text: "Pricing this the platform’s way…"
    }
    PayNotePanel {
        id: panel
        objectName: "pay.channel-note"
        width: channel.width
        visible: channel.note.priced
        tone: NoticeTone.Info
        icon: "storefront"
        title: channel.note.name ?? ""
        lines: channel.note.priced ? [channel.note.how].concat(channel.note.commission !== ""
                                                                  ? [channel.note.commission] : [])
                                   : []
    }
}
