// Where a command's time goes on the host side: a sync command dispatched
// (name lookup, decoding, body, answer) beside parsing the same argument text
// alone; and serving the main page from the page table beside copying its
// already decompressed bytes. Medians of several rounds, in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app/host.h"
#include "core/pages/page_table.h"
#include "support/host_fakes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 11;

double median_ns_per_call(int calls, const std::function<void()>& call) {
  std::vector<double> rounds;
  for (int r = 0; r < kRounds; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) call();
    rounds.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

void report(const char* what, double measured, const char* baseline_name, double baseline) {
  std::printf("%-34s %10.0f ns   %-30s %10.0f ns   ratio %.2f\n", what, measured, baseline_name, baseline,
              measured / baseline);
}

}  // namespace

int main() {
  quarnel::testing::FakePorts fakes;
  auto host = quarnel::Host::create(fakes.ports(), quarnel::testing::test_folders());
  quarnel::Dispatcher& dispatcher = host->dispatcher();
  const std::string args = R"({"enabled":true})";
  std::size_t sink = 0;

  const double parse = median_ns_per_call(100'000, [&] { sink += nlohmann::json::parse(args).size(); });
  const double dispatch = median_ns_per_call(100'000, [&] {
    dispatcher.invoke({"native_live_window_pin", "main", args, false},
                      [&](quarnel::Answer a) { sink += a.text.size(); });
  });
  report("sync command decoded, answered", dispatch, "argument text parsed", parse);

  const std::string index = quarnel::get_page(quarnel::builtin_page_table(), "/index.html").value_or("");
  const double copy = median_ns_per_call(50, [&] {
    std::string bytes = index;
    sink += bytes.size();
  });
  const double serve =
      median_ns_per_call(50, [&] { sink += quarnel::serve_builtin_request("/").value().bytes.size(); });
  std::printf("main page: %zu bytes\n", index.size());
  report("main page served from the table", serve, "same bytes copied", copy);
  return sink == 0;
}
