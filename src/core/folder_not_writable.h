#pragma once

// A folder of the till's own on this computer that it cannot write to: read-only, not this user's,
// or not there and not makeable. The sentence names the folder and what the cashier can do about
// it, never a value kept there.

#include "core/failure_sentence.h"

#include <QString>

QString folderNotWritableSentence(const QString &folder);

// The data folder (or the database file in it) takes no writes; nothing in it was touched.
class DataFolderNotWritable : public TillFailure {
public:
    explicit DataFolderNotWritable(const QString &folder) : TillFailure(folderNotWritableSentence(folder)) {}
};
