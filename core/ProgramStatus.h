#pragma once
// Where the program is in its run: logging in, ready, working, closing.
#include <QtGlobal>

enum Program_Status : qint32 {
    peLoggingIn = 0,
    peReady = 1,
    peWorking = 2,
    peClosing = 3,
    peClosingAfterDone = 4,
    peClosingForceTerminate = 5,
    pePendingClose = 6,
};
