// The GSAS bank layout of the intensity data file (instrument code 12): heading lines, a "BANK"
// line naming the bin and data types, then the points in the STD, ESD or ALT layout.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/formats/data_reading.h"
#include "common/free_format.h"
#include "common/text_helpers.h"

namespace formats {
namespace {

using common::fmt;

// Heading lines are read up to 80 characters and padded to that width.
constexpr std::size_t gsas_line_length = 80;
// The "BANK" line must come within the first seven lines.
constexpr int heading_lines = 7;
// BINTYP and DATTYP keep at most their first 8 characters before they are compared.
constexpr std::size_t type_length = 8;
constexpr float time_of_flight_divisor = 32.0f;  // the ALT layout's abscissae are in 1/32 units

// The words of columns 5 to 80.
std::vector<std::string> bank_words(std::string_view line) {
  std::vector<std::string> words;
  if (line.size() > gsas_line_length) line = line.substr(0, gsas_line_length);
  const std::string_view items = line.size() > 4 ? line.substr(4) : std::string_view();
  std::size_t i = 0;
  while (i < items.size()) {
    if (items[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(items.find(' ', i), items.size());
    words.emplace_back(items.substr(i, end - i));
    i = end;
  }
  return words;
}

// One word is read free-format. A failure stops the read and quotes the offending word.
template <class T>
void read_word(data_lines& r, const std::string& word, T& value) {
  try {
    common::read_free(word, value);
  } catch (const common::field_error& e) {
    r.stop_unreadable("BANK line item \"" + word + "\": " + e.what());
  }
}

std::string type_word(const std::string& word) {
  return word.substr(0, std::min(word.size(), type_length));
}

// Mean of variance / intensity over the points, intensities floored at 0.001.
float variance_ratio(const point_column& y, const point_column& variance, int count) {
  double sum = 0;
  for (int i = 1; i <= count; ++i) sum += variance[i] / std::max(y[i], 0.001f);
  return static_cast<float>(sum / count);
}

}  // namespace

// The words are taken by position: IBANK, NCHAN, NREC, BINTYP, COEFFS[1..4], DATTYP. A missing
// trailing word leaves that gsas_bank field at its default, and word_count counts every word,
// including any past the ninth.
gsas_bank decode_gsas_bank_line(data_lines& r, std::string_view line) {
  const std::vector<std::string> words = bank_words(line);
  gsas_bank bank;
  bank.word_count = static_cast<int>(words.size());
  const auto word = [&](std::size_t k) -> const std::string* {
    return k <= words.size() ? &words[k - 1] : nullptr;
  };
  if (word(1)) read_word(r, *word(1), bank.IBANK);
  if (word(2)) read_word(r, *word(2), bank.NCHAN);
  if (word(3)) read_word(r, *word(3), bank.NREC);
  if (word(4)) bank.BINTYP = type_word(*word(4));
  for (std::size_t k = 1; k <= 4; ++k)
    if (word(4 + k)) read_word(r, *word(4 + k), bank.COEFFS[k]);
  if (word(9)) bank.DATTYP = type_word(*word(9));
  return bank;
}

// The spans are cut to count, so the point reader fills exactly count slots, using the record
// layout named by the constants. Its result is passed back unchanged.
int read_gsas_std_records(data_lines& r, int count, data_read_checks checks,
                          std::span<int> counters, std::span<float> y) {
  return read_point_lines(r, kGsasStdRecord, kGsasStdPoints, count, checks, counters.first(count),
                          y.first(count));
}

int read_gsas_esd_records(data_lines& r, int count, data_read_checks checks, std::span<float> y,
                          std::span<float> sigma) {
  return read_point_lines(r, kGsasEsdRecord, kGsasEsdPoints, count, checks, y.first(count),
                          sigma.first(count));
}

int read_gsas_alt_records(data_lines& r, int count, data_read_checks checks, std::span<float> x,
                          std::span<float> y, std::span<float> sigma) {
  return read_point_lines(r, kGsasAltRecord, kGsasAltPoints, count, checks, x.first(count),
                          y.first(count), sigma.first(count));
}

void read_gsas_data(data_reading& r) {
  const auto listing = [&](std::string text) { r.listing(std::move(text)); };
  point_column& x = r.x;
  point_column& y = r.y;
  point_column& variance = r.variance;
  listing("");
  listing(" => Heading of GSAS file:");
  std::string line;
  for (int k = 1;; ++k) {
    read_data_line(r, untested, line, gsas_line_length);
    // Padding to 80 characters gives the listing a fixed width.
    line.resize(gsas_line_length, ' ');
    if (k == 1) r.title = std::string(common::trim(line));
    listing("    " + line);
    if (line.starts_with("BANK")) break;
    if (k == heading_lines) r.fail(read_stop::stop, " => Error in the input GSAS-file: BANK not found!");
  }
  const gsas_bank bank = decode_gsas_bank_line(r, line);
  listing(fmt("(A,I2)", " => Number of items read in BANK line: ", bank.word_count));
  listing(fmt("(A,3I5)", " -> IBANK,NCHAN,NREC: ", bank.IBANK, bank.NCHAN, bank.NREC));
  listing(fmt("(A,A8)", " -> BINTYP          : ", bank.BINTYP));
  listing(fmt("(A,4F14.3)", " -> COEFFS          : ", bank.COEFFS[1], bank.COEFFS[2],
              bank.COEFFS[3], bank.COEFFS[4]));
  listing(fmt("(A,A8)", " -> DATTYP          : ", bank.DATTYP));

  const bool ralf = bank.BINTYP == "RALF";
  const bool constant_bins = bank.BINTYP == "CONST";
  if (bank.DATTYP == "STD" && !constant_bins)
    r.fail(read_stop::stop, " => Only BINTYP=CONST is allowed for standard data");
  if (bank.DATTYP == "ESD" && !constant_bins)
    r.fail(read_stop::stop, " => Only BINTYP=CONST is allowed for ESD data");
  if (bank.DATTYP == "ALT" && !constant_bins && !ralf)
    r.fail(read_stop::stop, " => Only BINTYP=RALF or CONST is allowed for ALT data");
  // The DATTYP and BINTYP checks run before any point is read.
  if (bank.DATTYP != "STD" && bank.DATTYP != "ESD" && bank.DATTYP != "ALT")
    r.fail(read_stop::stop, " => Only DATTYP=STD, ESD or ALT is allowed in a GSAS-file");
  // The points go into tables of fixed capacity; variable bins need two edges.
  const int count = bank.NCHAN;
  r.check_point_limit(count);
  // RALF needs two channels because each point's width comes from the next TOF.
  if (count < (ralf ? 2 : 1))
    r.fail(read_stop::stop, " => Error in the input GSAS-file: too few channels (NCHAN) in the BANK line");

  // The STD and ESD start and step come from COEFFS, divided by 100 when job is 0 or above and
  // used as they are otherwise.
  const float divisor = r.settings().job >= 0 ? 100.0f : 1.0f;
  r.point_count = count;
  if (bank.DATTYP == "STD" || bank.DATTYP == "ESD") {
    r.constant_step = true;
    r.thmin = bank.COEFFS[1] / divisor;
    r.step = bank.COEFFS[2] / divisor;
    r.thmax = r.thmin + static_cast<float>(count - 1) * r.step;
    for (int i = 1; i <= count; ++i) x[i] = r.thmin + static_cast<float>(i - 1) * r.step;
  }
  if (bank.DATTYP == "STD") {
    // n is 0-based while the point columns are 1-based, hence n[i - 1].
    std::vector<int> n(count);
    read_gsas_std_records(r, count, untested, n, point_span(y, count));
    for (int i = 1; i <= count; ++i) {
      if (y[i] <= 1.0e-5f) y[i] = 1.0f;
      const int c = n[i - 1] <= 0 ? 1 : n[i - 1];
      r.counters[i] = c;
      // Intensities at or below 1e-5 become 1 and counters at or below 0 become 1. The variance is
      // the intensity over the counter: y = 50 with n = 5 gives 10.
      variance[i] = y[i] / static_cast<float>(c);
    }
    r.cnorm = 1.0f;
    return;
  }
  if (bank.DATTYP == "ESD") {
    read_gsas_esd_records(r, count, untested, point_span(y, count), point_span(variance, count));
    // The ESD column holds sigmas, which are squared in place into variances.
    for (int i = 1; i <= count; ++i) variance[i] *= variance[i];
    r.cnorm = variance_ratio(y, variance, count);
    return;
  }
  // ALT: every point carries its abscissa.
  if (ralf) {
    r.constant_step = false;
    listing(" => Input Data for format RALF are internally modified");
    listing(" => The format of the triplets TOF,Y,Sigma is read as");
    listing("                FMT = 4(F8.0,F7.4,F5.4)");
    listing("    The input TOF is divided by 32 and then ");
    listing("    Intensities and Standard deviations are trasformed as:");
    listing("          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))");
    listing("          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))");
  } else {
    r.constant_step = true;
  }
  read_gsas_alt_records(r, count, untested, point_span(x, count), point_span(y, count),
                        point_span(variance, count));
  // ALT abscissae are divided by 32 for both CONST and RALF bins.
  for (int i = 1; i <= count; ++i) x[i] /= time_of_flight_divisor;
  if (!ralf) {
    for (int i = 1; i <= count; ++i) variance[i] *= variance[i];
    r.cnorm = variance_ratio(y, variance, count);
    // Here COEFFS are used without any divisor, unlike the STD and ESD branch.
    r.thmin = bank.COEFFS[1];
    r.step = bank.COEFFS[2];
    r.thmax = x[count];
    return;
  }
  double sum = 0;
  for (int i = 1; i < count; ++i) {
    // Each point's width is the gap to the next TOF, so the last point has no width and is dropped
    // below.
    const float width = x[i + 1] - x[i];
    if (width == 0.0f)
      r.fail(read_stop::stop, " => Error in the input GSAS-file: equal TOF at points " +
                            std::to_string(i) + " and " + std::to_string(i + 1));
    // With y = 200 and a width of 4, the intensity becomes 1000 * 200 / 4 = 50000. Sigma is scaled
    // the same way before it is squared.
    y[i] = 1000.0f * y[i] / width;
    const float sigma = 1000.0f * variance[i] / width;
    variance[i] = sigma * sigma;
    sum += variance[i] / std::max(y[i], 0.001f);
  }
  r.cnorm = static_cast<float>(sum / count);
  r.point_count = count - 1;
  // The range comes from COEFFS divided by 32, matching the divided TOF values, and ends at the
  // last point kept.
  r.thmin = bank.COEFFS[1] / time_of_flight_divisor;
  r.step = bank.COEFFS[2] / time_of_flight_divisor;
  r.thmax = x[count - 1];
}

}  // namespace formats
