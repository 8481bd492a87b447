import QtQuick
import Tavrilo

// An order the customer paid on the website: nothing to collect here.
PayNotePanel {
    id: prepaid

    property string accountName

    tone: NoticeTone.Success
    icon: "check"
    title: accountName !== "" ? "Paid online — " + accountName : "Paid online"
    lines: ["The customer paid on the website. Nothing to collect at the counter."]
}
