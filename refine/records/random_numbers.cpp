// Random numbers over the platform's uniform generator.
#include "refine/records/random_numbers.h"

#include <cstdint>

#include "platform/system.h"

namespace refine::records {

void seed_random_generator() {
  const platform::DateTime t = platform::now();
  const std::uint64_t seed = ((static_cast<std::uint64_t>(t.hour) * 60 + t.minute) * 60 + t.second) *
                                 1000 + t.millisecond;
  platform::seed_random(seed);
}

float draw_random_number() {
  // A double just below 1 must not round up to 1 in single precision.
  const float value = static_cast<float>(platform::uniform_random());
  return value < 1.0f ? value : 0.99999994f;
}

}  // namespace refine::records
