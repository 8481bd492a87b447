#pragma once

// Publishing a new sign-in. Every sign-in ends here, from the sign-in screen (through the boot
// screen) and from the resume sheet: the session becomes the registry's current one and the work
// that follows a sign-in starts.

#include "core/registry.h"
#include "features/auth/session.h"

// Sets the cashier name, the session and a cleared session-refused flag, then starts what the role
// needs: nothing more for a rider, the menu for a waiter, the menu and the terminal for everyone
// else. Returns at once; nothing started is awaited.
void openSession(Registry &registry, const Session &session);
