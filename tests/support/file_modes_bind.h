#pragma once

// Root may write anywhere, whatever a folder's mode says. Tests of folders that take no writes
// first give up that right for the rest of the process, so a mode binds the test as it binds a
// cashier's account. Call it before any thread starts: a thread keeps the rights it started with.
// For an ordinary user it changes nothing.

// Gives the right up; true when a folder of mode 0500 now refuses a new file.
bool makeFileModesBind();
