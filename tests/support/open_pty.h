// openpty() and forkpty(), from whichever header the host declares them in:
// <pty.h> on Linux, <util.h> on macOS and OpenBSD, <libutil.h> on FreeBSD.
#pragma once

#if defined(__APPLE__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif
