// element_tables_dump: prints the element data of both programs as they hold them after their
// loaders ran, one tab-separated record a line, for the checks against independent sources:
//
//   kaltrix-neutron   row symbol length
//   kaltrix-magnetic  row symbol A a B b C c D
//   vorsel            Z symbol weight b_coh sigma_inc sigma_abs   (deuterium as Z 201)
//
// Numbers are written with nine significant digits, enough to give back every float exactly.
#include <cstdio>
#include <string>

#include "periodic/element_properties.h"
#include "refine/crystal/element_tables.h"

namespace {

std::string trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

int main() {
  const refine::crystal::element_tables& tables = refine::crystal::builtin_element_tables();
  for (int i = 0; i < refine::crystal::kNeutronRowCount; ++i)
    std::printf("kaltrix-neutron\t%d\t%s\t%.9g\n", i + 1,
                trimmed(tables.neutron_symbols[i]).c_str(), tables.neutron_lengths[i]);
  for (int i = 0; i < refine::crystal::kMagneticRowCount; ++i) {
    std::printf("kaltrix-magnetic\t%d\t%s", i + 1, trimmed(tables.magnetic_symbols[i]).c_str());
    for (float v : tables.magnetic_coefficients[i]) std::printf("\t%.9g", v);
    std::printf("\n");
  }

  periodic::element_properties elements;
  periodic::load_element_tables(elements);
  for (int z = 1; z <= periodic::kTableBound; ++z) {
    const periodic::element_entry& e = elements[z];
    if (z > periodic::kElementCount && z != periodic::kDeuterium) continue;
    std::printf("vorsel\t%d\t%s\t%.9g\t%.9g\t%.9g\t%.9g\n", z, trimmed(e.symbol).c_str(), e.weight,
                e.b_coh, e.sigma_inc, e.sigma_abs);
  }
  return 0;
}
