// Helpers of the symmetry tests: a symbol interpreted and expanded, operators from text.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "refine/crystal/space_group_symbol.h"
#include "refine/crystal/symmetry_text.h"

namespace refine::testing {

// The symbol read, decoded and expanded into work.positions.
inline records::symmetry_work interpreted(const std::string& symbol) {
  records::symmetry_work work;
  std::ostringstream listing, window;
  crystal::parse_space_group_symbol(work, symbol, 0, listing, window);
  crystal::decode_generators(work);
  crystal::generate_symmetry_operators(work);
  return work;
}

// Generator codes of a list such as "R; -y,x-y,z; T; x+1/2,y,-z".
inline std::vector<int> codes_of(const std::string& list) {
  std::vector<int> codes;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ';');) {
    std::size_t first = item.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    item = item.substr(first);
    if (item == "R") {
      codes.push_back(crystal::kCodeRCentring);
    } else if (item == "T") {
      codes.push_back(crystal::kCodeThreeFold111);
    } else {
      records::rotation_matrix r;
      std::array<float, 3> t;
      std::size_t start = 0;
      std::ostringstream window;
      crystal::parse_symmetry_operator(item, start, r, t, window);
      codes.push_back(crystal::encode_generator(crystal::exact_operator(r, t)));
    }
  }
  return codes;
}

// The generator codes of a work record up to the first 0.
inline std::vector<int> codes_of(const records::symmetry_work& work) {
  std::vector<int> codes;
  for (int c : work.generator_codes) {
    if (c == 0) break;
    codes.push_back(c);
  }
  return codes;
}

// Generator list as text, for failure messages.
inline std::string text_of(const std::vector<int>& codes) {
  std::string text;
  for (int c : codes) {
    if (!text.empty()) text += "; ";
    if (c == crystal::kCodeRCentring) {
      text += "R";
    } else if (c == crystal::kCodeThreeFold111) {
      text += "T";
    } else {
      records::symmetry_operator op = crystal::generator_operator(c);
      text += crystal::format_symmetry_operator(op.rotation, crystal::real_translation(op));
    }
  }
  return text;
}

}  // namespace refine::testing
