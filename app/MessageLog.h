#pragma once
// The message log of driver failures: one line per failed driver step in Memo3.
#include <cstdint>
#include <string>

// Text of the last status reported (narrow characters); empty at start.
extern std::string LastStatusText;

// The fixed English text of a driver status code.
const char *DriverStatusText(std::uint32_t status);

// Appends "<status text> using <label>" to Memo3 and scrolls it to the end.
void ReportDriverStatus(std::uint32_t status, const char *label);

// Appends a line of advice after a failure line; nothing for nullptr or "".
void ReportDriverHint(const char *hint);
