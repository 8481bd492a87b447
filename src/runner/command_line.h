#pragma once

// The program's own arguments as the application library receives them: UTF-8 text, one entry per
// argument, without the program's name.

#include <QByteArray>
#include <QList>
#include <QStringView>

// Longest argument handed on, in UTF-16 units; longer ones are cut.
inline constexpr qsizetype longestArgumentUnits = 32767;

// One argument in UTF-8. Text that is not well-formed UTF-16 (a lone surrogate) gives an empty string.
QByteArray ToUtf8(QStringView text);

// The arguments after the program's name, in order. argv holds bytes; anything that is not UTF-8
// counts as unconvertible and arrives as an empty string.
QList<QByteArray> CommandLineArguments(int argc, const char *const *argv);
