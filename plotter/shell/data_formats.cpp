/*
 * Keeps the default name, file-dialog pattern and instrument code of each format code in a fixed
 * table, read by code, and tells which codes may hold times of flight.
 */
#include "plotter/shell/data_formats.h"

#include <stdexcept>
#include <string>

namespace plotter::shell {

namespace {

// Entry code - 1 belongs to code, so the order must follow the codes: the eleventh entry is
// kFormatProfileFile.
constexpr data_format kFormats[kFormatCount] = {
    {"X,Y data + INSTRM=10", "*.XY;*.DAT;*.BGR", 10},
    {"INSTRM=0", "*.DAT;*.SUB;*.SIM", 0},
    {"INSTRM=1 ", "*.DAT", 1},
    {"INSTRM=3", "*.DAT;*.D1B", 3},
    {"INSTRM=4", "*.DAT", 4},
    {"INSTRM=5", "*.DAT", 5},
    {"INSTRM=6", "*.DAT", 6},
    {"INSTRM=8: DMC/PSI", "*.DAT", 8},
    {"INSTRM=9: RX (Socabim)", "*.UXD", 9},
    {"INSTRM=11", "*.DAT", 11},
    {"PRF files", "*.PRF", kNoInstrumentCode},
    {"TAVEX files", "*.TVX", kNoInstrumentCode},
    {"GSAS data", "*.DAT", kNoInstrumentCode},
    {"M70 (QMR)", "*.MCD", kNoInstrumentCode},
    {"K5A (QMR)", "*.*", kNoInstrumentCode},
    {"T3B/T5B (QMR)", "*.00", kNoInstrumentCode},
};

}  // namespace

const data_format& default_data_format(int code) {
  // Codes outside 1..16 throw, for example 0 or 17; code 11 reads kFormats[10].
  if (code < 1 || code > kFormatCount)
    throw std::out_of_range("data format code " + std::to_string(code));
  return kFormats[code - 1];
}

bool may_hold_times_of_flight(int code) {
  return code == kFormatXY || code == kFormatFreeFormat || code == kFormatProfileFile ||
         code == kFormatFitResult || code == kFormatGsas;
}

}  // namespace plotter::shell
