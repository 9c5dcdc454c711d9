/* A stand-in for macOS's <util.h>, which zig 0.11's macOS headers lack: the
   pseudo-terminal calls the tests use, declared as the SDK declares them,
   so that the compile check of the tests for macOS sees them. A Mac uses
   its own SDK's header; this folder is on the include path of zig's macOS
   builds only. */
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#ifdef __cplusplus
extern "C" {
#endif
int openpty(int *, int *, char *, struct termios *, struct winsize *);
pid_t forkpty(int *, char *, struct termios *, struct winsize *);
int login_tty(int);
#ifdef __cplusplus
}
#endif
