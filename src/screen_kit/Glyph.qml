import QtQuick
import Tavrilo

// The kit's line icons, drawn on a 24 grid and scaled to `size`. Unknown names draw nothing.
Item {
    id: glyph

    property string name
    property real size: 20
    property color color: "transparent"
    // The solid form: the closed parts of the outline are filled.
    property bool filled: false

    readonly property var paths: ({
        "arrow_back": "M19 12H5 M12 19l-7-7 7-7",
        "close": "M6 6l12 12 M18 6L6 18",
        "expand_more": "M6 9.5l6 6 6-6",
        "check": "M5 12.5l4.5 4.5L19 7.5",
        "info": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0 M12 11v5.5 M12 7.8h.01",
        "check_circle": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0 M8 12.5l2.8 2.8 5.2-5.6",
        "warning": "M12 3.5L2.5 20h19z M12 10v4.5 M12 17.3h.01",
        "error": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0 M12 7.5v5.5 M12 16.5h.01",
        "priority_high": "M12 4.5v10 M12 19.5h.01",
        "clock": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0 M12 7v5l3.5 2.2",
        "calendar": "M4 5.5h16v15H4z M4 10h16 M8 3v4 M16 3v4",
        "cloud_done": "M7 19h10a4.5 4.5 0 0 0 .6-8.96A6 6 0 0 0 6.1 9.6 4.8 4.8 0 0 0 7 19z M9.5 14.2l2 2 3.6-3.7",
        "cloud_off": "M7 19h10a4.5 4.5 0 0 0 .6-8.96A6 6 0 0 0 6.1 9.6 4.8 4.8 0 0 0 7 19z M3 3l18 18",
        "lock_reset": "M5.5 11h13v10h-13z M8.5 11V7.5a3.5 3.5 0 0 1 7 0V11 M14 16a2 2 0 1 1-.8-1.6 M13.6 13v1.6H12",
        "add": "M12 5v14 M5 12h14",
        "remove": "M5 12h14",
        "refresh": "M20 12a8 8 0 1 1-2.3-5.7 M20 4v5h-5",
        "print": "M7 9V3.5h10V9 M7 17H4v-8h16v8h-3 M7 14h10v6.5H7z",
        "receipt": "M6 3h12v18l-3-2-3 2-3-2-3 2z M9 8h6 M9 12h6",
        "payments": "M3 7h18v10H3z M15 12a3 3 0 1 1-6 0a3 3 0 1 1 6 0 M6 10v.01 M18 14v.01",
        "credit_card": "M3 5.5h18v13H3z M3 10h18 M6.5 15h4",
        "wallet": "M4 7a2 2 0 0 1 2-2h11v4 M4 7v11h16V9H6a2 2 0 0 1-2-2z M16.5 13.5h.01",
        "account_balance": "M3 9.5L12 4l9 5.5z M5 9.5v8 M9.5 9.5v8 M14.5 9.5v8 M19 9.5v8 M3 20h18",
        "receipt_long": "M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5-2 1.5z M9 7.5h6 M9 11h6 M9 14.5h4",
        "badge": "M4 7h16v13H4z M9.5 4h5v4.5h-5z M11 13.5a2 2 0 1 1-4 0a2 2 0 1 1 4 0 M6 18c.4-1.4 1.5-2 3-2c1.5 0 2.6.6 3 2 M14 12.5h3.5 M14 15.5h3.5",
        "print_disabled": "M7 9V3.5h10V9 M7 17H4v-8h16v8h-3 M7 14h10v6.5H7z M3 3l18 18",
        "soup_kitchen": "M4 10h16 M5 10v6.5A3.5 3.5 0 0 0 8.5 20h7a3.5 3.5 0 0 0 3.5-3.5V10 M2 10h2 M20 10h2 M9 6.5c0-1 1-1.5 1-2.5 M14 6.5c0-1 1-1.5 1-2.5",
        "settings": "M15 12a3 3 0 1 1-6 0a3 3 0 1 1 6 0 M12 2.5v3 M12 18.5v3 M2.5 12h3 M18.5 12h3 M5.3 5.3l2.1 2.1 M16.6 16.6l2.1 2.1 M5.3 18.7l2.1-2.1 M16.6 7.4l2.1-2.1",
        "point_of_sale": "M6 3h12v6H6z M12 9v3 M4 12h16v8H4z M8 16h.01 M12 16h.01 M16 16h.01",
        "dns": "M4 4h16v6H4z M4 14h16v6H4z M7.5 7h.01 M7.5 17h.01 M11 7h6 M11 17h6",
        "search": "M17.5 11a6.5 6.5 0 1 1-13 0a6.5 6.5 0 1 1 13 0 M16 16l4.5 4.5",
        "shield": "M12 3l7.5 3v5.5c0 4.6-3.2 8.3-7.5 9.5c-4.3-1.2-7.5-4.9-7.5-9.5V6z M9 12l2.2 2.2 3.8-4",
        "store": "M4 9l1.5-5h13L20 9 M4 9h16v11H4z M9.5 20v-6h5v6",
        "mail": "M3.5 5.5h17v13h-17z M3.5 6.5l8.5 6.5 8.5-6.5",
        "lock": "M5.5 11h13v10h-13z M8.5 11V7.5a3.5 3.5 0 0 1 7 0V11 M12 15v2.5",
        "visibility": "M2.5 12C5 7.7 8.2 5.5 12 5.5C15.8 5.5 19 7.7 21.5 12C19 16.3 15.8 18.5 12 18.5C8.2 18.5 5 16.3 2.5 12z M15 12a3 3 0 1 1-6 0a3 3 0 1 1 6 0",
        "delete": "M4 6.5h16 M9 6.5V4h6v2.5 M6.5 6.5l1 13.5h9l1-13.5 M10 10.5v6 M14 10.5v6",
        "edit": "M4 20v-4L15 5l4 4L8 20z M12.5 7.5l4 4",
        "note": "M5 4h14v10.5L13.5 20H5z M13.5 20v-5.5H19",
        "shopping_cart": "M2.5 4h2.8l2.3 11h10.9l2-8H6.3 M10.5 19.5a1.2 1.2 0 1 1-2.4 0a1.2 1.2 0 1 1 2.4 0 M18.5 19.5a1.2 1.2 0 1 1-2.4 0a1.2 1.2 0 1 1 2.4 0",
        "visibility_off": "M2.5 12C5 7.7 8.2 5.5 12 5.5C15.8 5.5 19 7.7 21.5 12C19 16.3 15.8 18.5 12 18.5C8.2 18.5 5 16.3 2.5 12z M15 12a3 3 0 1 1-6 0a3 3 0 1 1 6 0 M4 4l16 16",
        "upload": "M12 15.5V4 M7 8.5l5-5 5 5 M4.5 15v5h15v-5",
        "table_restaurant": "M3.5 8h17 M6.5 8v11.5 M17.5 8v11.5 M6.5 13h11",
        "person": "M16 7.5a4 4 0 1 1-8 0a4 4 0 1 1 8 0 M4.5 20.5c.8-3.9 3.8-6 7.5-6c3.7 0 6.7 2.1 7.5 6",
        "sell": "M3.5 12.5V4h8.5l8.5 8.5-8 8z M8.5 8.5h.01",
        "chevron_right": "M9.5 6l6 6-6 6",
        "assignment_turned_in": "M6 4.5h12v16H6z M9 3h6v3H9z M9 13l2.2 2.2 4-4.2",
        "pause": "M8.5 5v14 M15.5 5v14",
        "kitchen": "M3.5 11h17 M5.5 11v8.5h13V11 M8 8.5c0-2.2 1.8-4 4-4s4 1.8 4 4 M12 4.5V3",
        "storefront": "M3.5 9.5L5 4h14l1.5 5.5 M3.5 9.5a2.8 2.8 0 0 0 5.7 0a2.8 2.8 0 0 0 5.6 0a2.8 2.8 0 0 0 5.7 0 M5 12v8h14v-8 M10 20v-4.5h4V20",
        "map": "M3.5 6l5.5-2 6 2 5.5-2v14l-5.5 2-6-2-5.5 2z M9 4v14 M15 6v14",
        "redeem": "M4 11h16v9H4z M3 7.5h18V11H3z M12 7.5V20 M12 7.5C10.5 4 6.5 4 6.5 6c0 1.2 1.5 1.5 5.5 1.5 M12 7.5c1.5-3.5 5.5-3.5 5.5-1.5 0 1.2-1.5 1.5-5.5 1.5",
        "shopping_bag": "M5 8h14l-1.2 13H6.2z M9 8V6.5a3 3 0 0 1 6 0V8",
        "restaurant": "M5 3v5a2 2 0 0 0 4 0V3 M7 3v18 M17 21V3c-2 1.5-3 4.5-3 8.5h3",
        "notifications_active": "M6 17v-6a6 6 0 0 1 12 0v6l1.5 1.5h-15z M10 20.5a2 2 0 0 0 4 0 M3 8.5a9 9 0 0 1 2.5-5 M21 8.5a9 9 0 0 0-2.5-5",
        "local_shipping": "M2.5 6h11v10h-11z M13.5 9.5h4l3 3.5V16h-7 M8.5 18a1.8 1.8 0 1 1-3.6 0a1.8 1.8 0 1 1 3.6 0 M19 18a1.8 1.8 0 1 1-3.6 0a1.8 1.8 0 1 1 3.6 0",
        "phone": "M7 2.5h10v19H7z M11 18h2",
        "place": "M12 21c-4-4.5-6.5-8-6.5-11a6.5 6.5 0 0 1 13 0c0 3-2.5 6.5-6.5 11z M14.5 10a2.5 2.5 0 1 1-5 0a2.5 2.5 0 1 1 5 0",
        "confirmation_number": "M3.5 6.5h17V10a2 2 0 0 0 0 4v3.5h-17V14a2 2 0 0 0 0-4z M14.5 7v2 M14.5 11v2 M14.5 15v2",
        "cloud_upload": "M7 19h10a4.5 4.5 0 0 0 .6-8.96A6 6 0 0 0 6.1 9.6 4.8 4.8 0 0 0 7 19z M12 16.5v-6 M9.5 12.5l2.5-2.5 2.5 2.5",
        "more_vert": "M12 5h.01 M12 12h.01 M12 19h.01",
        "logout": "M14 4.5H5v15h9 M10 12h10.5 M17 8.5l3.5 3.5-3.5 3.5",
        "brightness": "M16 12a4 4 0 1 1-8 0a4 4 0 1 1 8 0 M12 2.5v2 M12 19.5v2 M2.5 12h2 M19.5 12h2 M5.3 5.3l1.4 1.4 M17.3 17.3l1.4 1.4 M5.3 18.7l1.4-1.4 M17.3 6.7l1.4-1.4",
        "campaign": "M4 10v4h3l6 4V6L7 10H4z M16.5 9a4 4 0 0 1 0 6 M19 6.5a7.5 7.5 0 0 1 0 11",
        "history": "M3.5 12a8.5 8.5 0 1 0 2.5-6 M3.5 4v4h4 M12 8v4.5l3 2",
        "menu_book": "M12 6.5C10 5 7 4.5 3.5 5v13c3.5-.5 6.5 0 8.5 1.5c2-1.5 5-2 8.5-1.5V5c-3.5-.5-6.5 0-8.5 1.5z M12 6.5v13",
        "help": "M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0 M9.5 9.5a2.5 2.5 0 1 1 3.6 2.2c-.7.4-1.1.9-1.1 1.7v.6 M12 17h.01",
        "support_agent": "M5 13v-1.5a7 7 0 0 1 14 0V13 M3.5 12.5h3v5h-3z M17.5 12.5h3v5h-3z M19 17.5c0 2-2 3-5 3h-1.5",
        "bike": "M8.5 16.5a3.5 3.5 0 1 1-7 0a3.5 3.5 0 1 1 7 0 M22.5 16.5a3.5 3.5 0 1 1-7 0a3.5 3.5 0 1 1 7 0 M5 16.5l4-7h6l4 7 M9 9.5L7.5 6H5.5 M12 16.5l3-7",
        "inventory": "M3.5 4.5h17v4h-17z M5 8.5h14v11H5z M10 12h4",
        "swap_vert": "M8 20V5 M4.5 8.5L8 5l3.5 3.5 M16 4v15 M12.5 15.5L16 19l3.5-3.5",
        "undo": "M9 14L4 9l5-5 M4 9h10.5a5.5 5.5 0 0 1 0 11H11",
        "send": "M3.5 20.5L21 12 3.5 3.5 6 12z M6 12h7",
        "trending_up": "M3 17l6-6 4 4 8-8 M15 7h6v6",
        "trending_down": "M3 7l6 6 4-4 8 8 M15 17h6v-6",
        "south_west": "M18 6L6 18 M6 8v10h10",
        "north_east": "M6 18L18 6 M8 6h10v10"
    })

    implicitWidth: size
    implicitHeight: size

    StrokePath {
        anchors.fill: parent
        gridSize: 24
        strokeWidth: 2
        color: glyph.color
        filled: glyph.filled
        path: glyph.paths[glyph.name] ?? ""
    }
}
