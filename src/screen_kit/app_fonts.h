#pragma once

#include <QString>

// Loads the shipped "PublicSans" and "RobotoMono" faces into the application font database once.
// The files name their families with a space; the spaceless names resolve to the same faces.
void registerAppFonts();

// The family names the shipped faces register under.
inline QString appSansFamily() { return QStringLiteral("Public Sans"); }
inline QString appMonoFamily() { return QStringLiteral("Roboto Mono"); }
