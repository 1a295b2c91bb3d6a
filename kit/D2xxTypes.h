#pragma once
// FTDI's D2XX library's types as its programmer's guide describes them. Its
// DWORD and ULONG are 32 bits on every platform it supports; FT_HANDLE is a
// pointer. One definition for every caller: a list record declared twice is
// two types to the compiler, and a call through a pointer of the other type
// is undefined behaviour.
#include <cstddef>
#include <cstdint>

using D2xxStatus = std::uint32_t;
using D2xxHandle = void *;

struct D2xxListNode {
    std::uint32_t Flags;
    std::uint32_t Type;
    std::uint32_t ID;
    std::uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    D2xxHandle ftHandle;
};
static_assert(offsetof(D2xxListNode, ftHandle) == 96);
