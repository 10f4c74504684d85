/*
 * MovieCounts returns zero and VerifyData does nothing; neither reads any data.
 */
#include "core/DataCheck.h"

qint32 MovieCounts()
{
    return 0;
}

void VerifyData() {}
