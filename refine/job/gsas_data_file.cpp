// The bank-layout reader: heading, "BANK" line, and the STD, ESD and ALT point layouts.
#include "refine/job/gsas_data_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "refine/job/data_file_reader.h"
#include "refine/job/data_format_input.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

using common::fmt;

// Every heading and BANK line is read to 80 columns and padded to 80 with blanks, which keeps the
// echo at a fixed width.
constexpr std::size_t gsas_line_length = 80;
// The BANK line must come within the first seven lines; a seventh line that is not it stops the
// program.
constexpr int heading_lines = 7;
// BINTYP and DATTYP keep only their first 8 characters.
constexpr std::size_t type_length = 8;
constexpr float time_of_flight_divisor = 32.0f;  // the ALT layout's abscissae are in 1/32 units

// The values of the "BANK" line; items the line lacks stay zero or blank.
struct bank_line {
  // Counts every word after column 4, including any beyond the nine that are decoded.
  int word_count = 0;
  int IBANK = 0, NCHAN = 0, NREC = 0;
  std::string BINTYP;
  // Index 0 is unused, so COEFFS[k] holds the k-th coefficient, which is the (4 + k)-th word of
  // the line.
  std::array<float, 5> COEFFS{};  // [1]..[4]
  // A BANK line without a ninth word is read as standard data.
  std::string DATTYP = "STD";
};

// The words of columns 5 to 80.
std::vector<std::string> bank_words(std::string_view line) {
  std::vector<std::string> words;
  // Columns 1 to 4 hold "BANK" and are skipped, and words are split on blanks only, so "BANK 1
  // 2000 200 CONST 1000 5 0 0 ESD" gives nine words, from 1 to ESD.
  const std::string_view items = line.size() > 4 ? line.substr(4) : std::string_view();
  std::size_t i = 0;
  while (i < items.size()) {
    if (items[i] == ' ') {
      ++i;
      continue;
    }
    // find returns npos for the last word, and min turns that into the end of the items.
    const std::size_t end = std::min(items.find(' ', i), items.size());
    words.emplace_back(items.substr(i, end - i));
    i = end;
  }
  return words;
}

template <class T>
void read_word(refinement_job& job, int unit, const std::string& word, T& value) {
  try {
    common::read_free(word, value);
  } catch (const common::field_error& e) {
    // A word that cannot be read stops input, naming the word and the reason.
    stop_input_failure(job, unit, "BANK line item \"" + word + "\": " + e.what());
  }
}

std::string type_word(const std::string& word) {
  return word.substr(0, std::min(word.size(), type_length));
}

bank_line decode_bank_line(refinement_job& job, int unit, const std::string& line) {
  const std::vector<std::string> words = bank_words(line);
  bank_line bank;
  bank.word_count = static_cast<int>(words.size());
  const auto word = [&](std::size_t k) -> const std::string* {
    // word(k) is 1-based and null beyond the last word, so a short line leaves the remaining
    // fields at their defaults.
    return k <= words.size() ? &words[k - 1] : nullptr;
  };
  if (word(1)) read_word(job, unit, *word(1), bank.IBANK);
  if (word(2)) read_word(job, unit, *word(2), bank.NCHAN);
  if (word(3)) read_word(job, unit, *word(3), bank.NREC);
  if (word(4)) bank.BINTYP = type_word(*word(4));
  for (std::size_t k = 1; k <= 4; ++k)
    if (word(4 + k)) read_word(job, unit, *word(4 + k), bank.COEFFS[k]);
  if (word(9)) bank.DATTYP = type_word(*word(9));
  return bank;
}

// Mean of variance / intensity over the points, intensities floored at 0.001.
float variance_ratio(const std::vector<float>& y, const std::vector<float>& variance, int count) {
  double sum = 0;
  // Points are 1-based, and the 0.001 floor keeps zero or negative intensities from being
  // divisors; the caller ensures count is at least 1.
  for (int i = 1; i <= count; ++i) sum += variance[i] / std::max(y[i], 0.001f);
  return static_cast<float>(sum / count);
}

}  // namespace

void read_gsas_data(refinement_job& job, int Job, int data_unit, int listing_file,
                    int& constant_step, int capacity, int& point_count, float& Cnorm, float& Thmin,
                    float& Step, float& Thmax, std::vector<float>& x, std::vector<float>& y,
                    std::vector<float>& variance, std::vector<int>& counters) {
  const auto listing = [&](const std::string& text) { job.units.write_line(listing_file, text); };
  listing("");
  listing(" => Heading of GSAS file:");
  std::string line;
  for (int k = 1;; ++k) {
    read_data_line(job, data_unit, untested, line, gsas_line_length);
    line.resize(gsas_line_length, ' ');
    listing("    " + line);
    if (line.starts_with("BANK")) break;
    if (k == heading_lines) stop_program(job, " => Error in the input GSAS-file: BANK not found!");
  }
  const bank_line bank = decode_bank_line(job, data_unit, line);
  listing(fmt("(A,I2)", " => Number of items read in BANK line: ", bank.word_count));
  listing(fmt("(A,3I5)", " -> IBANK,NCHAN,NREC: ", bank.IBANK, bank.NCHAN, bank.NREC));
  listing(fmt("(A,A8)", " -> BINTYP          : ", bank.BINTYP));
  listing(fmt("(A,4F14.3)", " -> COEFFS          : ", bank.COEFFS[1], bank.COEFFS[2],
              bank.COEFFS[3], bank.COEFFS[4]));
  listing(fmt("(A,A8)", " -> DATTYP          : ", bank.DATTYP));

  // Type words are compared exactly, so lower case or any extra character fails the checks below.
  const bool ralf = bank.BINTYP == "RALF";
  const bool constant_bins = bank.BINTYP == "CONST";
  if (bank.DATTYP == "STD" && !constant_bins)
    stop_program(job, " => Only BINTYP=CONST is allowed for standard data");
  if (bank.DATTYP == "ESD" && !constant_bins)
    stop_program(job, " => Only BINTYP=CONST is allowed for ESD data");
  if (bank.DATTYP == "ALT" && !constant_bins && !ralf)
    stop_program(job, " => Only BINTYP=RALF or CONST is allowed for ALT data");
  if (bank.DATTYP != "STD" && bank.DATTYP != "ESD" && bank.DATTYP != "ALT")
    stop_program(job, " => Only DATTYP=STD, ESD or ALT is allowed in a GSAS-file");
  // The points go into tables of fixed capacity; variable bins need two edges.
  const int count = bank.NCHAN;
  if (count > capacity) check_point_limit(job, count);
  // RALF needs at least two channels, because each point's width runs to the next point's
  // abscissa.
  if (count < (ralf ? 2 : 1))
    stop_program(job, " => Error in the input GSAS-file: too few channels (NCHAN) in the BANK line");

  // For Job >= 0 the coefficients are in hundredths: COEFFS 1000 and 5 give Thmin 10 and Step
  // 0.05, and with 2000 channels Thmax = 10 + 1999 * 0.05 = 109.95.
  const float divisor = Job >= 0 ? 100.0f : 1.0f;
  point_count = count;
  if (bank.DATTYP == "STD" || bank.DATTYP == "ESD") {
    constant_step = 1;
    Thmin = bank.COEFFS[1] / divisor;
    Step = bank.COEFFS[2] / divisor;
    Thmax = Thmin + static_cast<float>(count - 1) * Step;
    // STD and ESD lines carry no abscissa, so the abscissae are generated from the constant step.
    for (int i = 1; i <= count; ++i) x[i] = Thmin + static_cast<float>(i - 1) * Step;
  }
  if (bank.DATTYP == "STD") {
    std::vector<int> n(count);
    // Each line holds ten pairs of a counter and an intensity; the counters go into a 0-based
    // scratch vector, hence n[i - 1].
    read_point_lines(job, data_unit, "(10(I2,F6.0))", 10, count, untested, std::span<int>(n),
                     point_span(y, count));
    for (int i = 1; i <= count; ++i) {
      // An intensity at or below 1e-5 becomes 1, and a counter at or below 0 is taken as 1, so y /
      // c is positive: y 400 with counter 4 gives variance 100.
      if (y[i] <= 1.0e-5f) y[i] = 1.0f;
      const int c = n[i - 1] <= 0 ? 1 : n[i - 1];
      counters[i] = c;
      variance[i] = y[i] / static_cast<float>(c);
    }
    Cnorm = 1.0f;
    return;
  }
  if (bank.DATTYP == "ESD") {
    // Each line holds five pairs of an intensity and a standard deviation; the deviation is read
    // into variance and squared below.
    read_point_lines(job, data_unit, "(10F8.0)", 5, count, untested, point_span(y, count),
                     point_span(variance, count));
    for (int i = 1; i <= count; ++i) variance[i] *= variance[i];
    Cnorm = variance_ratio(y, variance, count);
    return;
  }
  // ALT: every point carries its abscissa.
  if (ralf) {
    constant_step = 0;
    listing(" => Input Data for format RALF are internally modified");
    listing(" => The format of the triplets TOF,Y,Sigma is read as");
    listing("                FMT = 4(F8.0,F7.4,F5.4)");
    listing("    The input TOF is divided by 32 and then ");
    listing("    Intensities and Standard deviations are trasformed as:");
    listing("          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))");
    listing("          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))");
  } else {
    constant_step = 1;
  }
  read_point_lines(job, data_unit, "(4(F8.0,F7.4,F5.4))", 4, count, untested,
                   point_span(x, count), point_span(y, count), point_span(variance, count));
  // Every ALT abscissa is divided by 32, whether the bins are constant or RALF.
  for (int i = 1; i <= count; ++i) x[i] /= time_of_flight_divisor;
  if (!ralf) {
    for (int i = 1; i <= count; ++i) variance[i] *= variance[i];
    Cnorm = variance_ratio(y, variance, count);
    // Without RALF, the start and step come from COEFFS undivided, while Thmax is the last divided
    // abscissa.
    Thmin = bank.COEFFS[1];
    Step = bank.COEFFS[2];
    Thmax = x[count];
    return;
  }
  double sum = 0;
  // Each point but the last is scaled by 1000 over its width: raw abscissae 3200 and 3232 become
  // 100 and 101, width 1, so y 5 becomes 5000. Equal abscissae stop the program.
  for (int i = 1; i < count; ++i) {
    const float width = x[i + 1] - x[i];
    if (width == 0.0f)
      stop_program(job, " => Error in the input GSAS-file: equal TOF at points " +
                            std::to_string(i) + " and " + std::to_string(i + 1));
    y[i] = 1000.0f * y[i] / width;
    // The standard deviation is scaled like the intensity before it is squared into the variance.
    const float sigma = 1000.0f * variance[i] / width;
    variance[i] = sigma * sigma;
    sum += variance[i] / std::max(y[i], 0.001f);
  }
  Cnorm = static_cast<float>(sum / count);
  // The last point has no width and is dropped from the pattern.
  point_count = count - 1;
  // RALF's start and step are divided by 32 like the abscissae, and Thmax is the last point kept.
  Thmin = bank.COEFFS[1] / time_of_flight_divisor;
  Step = bank.COEFFS[2] / time_of_flight_divisor;
  Thmax = x[count - 1];
}

}  // namespace refine::job
