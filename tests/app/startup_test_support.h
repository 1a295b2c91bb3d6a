/*
 * Helpers for the start-up tests. CountCalls counts the recorded driver calls that begin with a
 * given prefix (rfind at position 0 is a prefix match). NoPageShown is true only when Panel1,
 * Panel2 and Panel3 are all hidden.
 */
#pragma once
// Shared checks of the window right after start-up.
#include "window/Form1.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

inline int CountCalls(const std::vector<std::string> &calls, const std::string &prefix)
{
    int count = 0;
    for (const std::string &call : calls)
        count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

inline bool NoPageShown(const TForm1 &form)
{
    return !IsShown(form.Panel1) && !IsShown(form.Panel2) && !IsShown(form.Panel3);
}
