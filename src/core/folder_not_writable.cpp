/*
 * Puts the folder's path into one fixed English sentence.
 */
#include "core/folder_not_writable.h"

#include <QDir>

QString folderNotWritableSentence(const QString &folder) {
    // Qt paths use forward slashes; on Windows the sentence shows backslashes.
    return QStringLiteral("Tavrilo cannot write to its data folder (%1). Nothing was deleted. Ask whoever "
                          "looks after this computer to let this user write to that folder, then try again.")
        .arg(QDir::toNativeSeparators(folder));
}
