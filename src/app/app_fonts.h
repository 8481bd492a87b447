#pragma once

// Loads the shipped "PublicSans" and "RobotoMono" faces into the application font database once.
void registerAppFonts();
