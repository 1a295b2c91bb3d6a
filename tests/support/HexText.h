// Register values, addresses and bytes in test case names, as the bus logs show them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string HexText(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}
