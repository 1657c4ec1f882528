#pragma once

#include <QtGlobal>

// The request id that follows `lastId`: ids run 1 to 4294967295 and then start again
// at 1. 0 is never used; it is what a reply without a readable "commandID" yields.
inline quint32 nextRequestId(quint32 lastId)
{
    const quint32 id = lastId + 1;
    return id == 0 ? 1 : id;
}
