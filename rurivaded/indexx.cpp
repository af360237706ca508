// Index sort of the solution rankings.
#include "rurivaded/indexx.h"

#include <algorithm>
#include <numeric>

namespace rurivaded {

std::vector<int> indexx(const std::vector<float>& arr) {
  std::vector<int> indx(arr.size());
  std::iota(indx.begin(), indx.end(), 0);
  std::stable_sort(indx.begin(), indx.end(), [&](int a, int b) { return arr[a] < arr[b]; });
  return indx;
}

}  // namespace rurivaded
