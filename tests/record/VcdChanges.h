#pragma once
// The value changes of a VCD file after its header, per signal identifier.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using SignalChanges = std::vector<std::pair<std::uint64_t, char>>;  // time, '0' or '1'

std::map<char, SignalChanges> ReadVcdChanges(const std::string &path);

namespace vcd {
constexpr char Clock = '!';
constexpr char DataOut = '"';
constexpr char DataLine = '#';
constexpr char Gpio3 = '$';
constexpr char Control = '%';
} // namespace vcd
