/*
 * Checks the log's text form: each line-family event gets its own line, a bus start and the bytes
 * after it share one line, a repeated start opens a new line marked Sr, a stop appends P, and
 * events() still keeps every call, so eleven calls give eleven events and index 5 is the 0x11
 * byte.
 */
#include "bench/encoders/DecodedLog.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

TEST(DecodedLog, CompactTextGroupsBusTransactions)
{
    DecodedLog log;
    log.lineWrite(1, 0x80, 0x8046, 0x1234);
    log.lineRead(2, 0xE0, 0x80B0, 0x00);
    log.lineWrite(3, 0xA0, 0x80B0, 0x04);
    log.busStart(4, false);
    log.busByte(5, 0xA0, true, false);
    log.busByte(6, 0x11, true, false);
    log.busStart(7, true);
    log.busByte(8, 0xA1, true, false);
    log.busByte(9, 0x30, false, true);
    log.busStop(10);
    log.lineRead(11, 0xC0, 0x809A, 0x0800);
    EXPECT_EQ(log.text(), "W 0x8046=0x1234\n"
                          "R 0x80B0 -> 0x00\n"
                          "W 0x80B0=0x04\n"
                          "S A0+ 11+\n"
                          "Sr A1+ r30- P\n"
                          "R 0x809A -> 0x0800");
    EXPECT_EQ(log.size(), 11u);
    EXPECT_EQ(log.events()[5].byte, 0x11);
    log.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(log.text(), "");
}

} // namespace
} // namespace bench
