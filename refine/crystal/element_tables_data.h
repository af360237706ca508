// Compiled-in rows of the element tables (neutron lengths, X-ray coefficients, anomalous
// dispersion, magnetic form factors), in table order; element_tables.h copies them into a job.
#pragma once

namespace refine::crystal {

inline constexpr int kNeutronRowCount = 92;
inline constexpr int kXrayRowCount = 213;
inline constexpr int kAnomalousRowCount = 97;
inline constexpr int kMagneticRowCount = 114;

struct neutron_row {
  const char* symbol;
  float length;
};
struct xray_row {
  const char* symbol;
  float values[10];
};
struct magnetic_row {
  const char* symbol;
  float values[7];
};

extern const neutron_row kNeutronRows[kNeutronRowCount];
extern const xray_row kXrayRows[kXrayRowCount];
extern const float kAnomalousRows[kAnomalousRowCount][10];
extern const magnetic_row kMagneticRows[kMagneticRowCount];

}  // namespace refine::crystal
