// Index sort of the solution rankings: the positions of the keys in ascending order, equal keys
// keeping the order they had.
#pragma once

#include <vector>

namespace rurivaded {

// Positions 0..n-1 of arr, in ascending order of arr; the keys are not changed.
std::vector<int> indexx(const std::vector<float>& arr);

}  // namespace rurivaded
