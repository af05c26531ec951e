// Sorting the lists the screens show (brand and device names, by letters and pinyin) at the
// sizes they have; the pinyin and first letters of each name are part of it.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Common/Helpers/pinyin.h"
#include "Common/Helpers/string_helpers.h"

namespace {

// N brand-like names: two thirds Chinese (two to four characters), one third Latin.
std::vector<std::u16string> names(size_t n) {
  std::mt19937 random(5);
  std::vector<std::u16string> list;
  for (size_t i = 0; i < n; ++i) {
    std::u16string name;
    if (i % 3 == 2) {
      for (size_t k = 0; k < 3 + random() % 5; ++k) name.push_back(char16_t(u'a' + random() % 26));
    } else {
      for (size_t k = 0; k < 2 + random() % 3; ++k) name.push_back(char16_t(0x4E00 + random() % 0x5000));
    }
    list.push_back(name);
  }
  return list;
}

void BM_SortByLettersAndPinyin(benchmark::State& state) {
  auto list = names(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(NSArrayExtension::sortArrayByLettersAndPinyin(list));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByLettersAndPinyin)->Arg(20)->Arg(200)->Arg(2000);

}  // namespace
