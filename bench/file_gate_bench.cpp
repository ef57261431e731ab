// 100,000 metadata reads through the file gate beside the same reads made with
// plain std::filesystem, in the same run and on the same files. Both sides make
// the same system call (stat, following links), so the difference is the gate's
// own work. 1,000 files keep the lock table passing its pruning limit, as a scan does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/file_access/gated_operations.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDefaultReads = 100'000;
constexpr int kFiles = 1'000;
constexpr int kRounds = 11;

double elapsed_ms(const std::function<void()>& reads) {
  const auto start = Clock::now();
  reads();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Under Wine every system call is a round trip to its server: that run asks for fewer reads.
int reads_per_round() {
  const char* asked = std::getenv("QUARNEL_BENCH_READS");
  return asked ? std::max(kFiles, std::atoi(asked)) : kDefaultReads;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const int reads = reads_per_round();
  const auto folder = std::filesystem::temp_directory_path() / ("quarnel-gate-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(folder / ("track-" + std::to_string(i) + ".mp3"));
    std::ofstream(files.back()) << "ID3";
  }

  std::uint64_t sink = 0;
  const auto plain_reads = [&] {
    std::error_code error;
    for (int i = 0; i < reads; ++i) {
      const auto& path = files[i % kFiles];
      const auto status = std::filesystem::status(path, error);
      sink += static_cast<std::uint64_t>(status.type());
    }
  };
  quarnel::SystemClock clock;
  quarnel::FileGate gate(clock);
  const auto gated_reads = [&] {
    for (int i = 0; i < reads; ++i) {
      auto metadata = quarnel::gated_metadata(gate, files[i % kFiles], quarnel::gate_op::metadata, true);
      sink += metadata.ok() ? metadata->size : 0;
    }
  };
  // Rounds alternate so that both sides see the same machine load; medians are compared.
  std::vector<double> plain_rounds, gated_rounds;
  for (int round = 0; round < kRounds; ++round) {
    plain_rounds.push_back(elapsed_ms(plain_reads));
    gated_rounds.push_back(elapsed_ms(gated_reads));
  }
  const double plain = median(plain_rounds);
  const double gated = median(gated_rounds);

  std::filesystem::remove_all(folder);
  std::printf("metadata reads: %d over %d files, median of %d alternating rounds (sink %llu)\n", reads, kFiles, kRounds,
              static_cast<unsigned long long>(sink));
  std::printf("  plain std::filesystem::status : %8.2f ms  (%.0f ns/read)\n", plain, plain * 1e6 / reads);
  std::printf("  through the file gate         : %8.2f ms  (%.0f ns/read)\n", gated, gated * 1e6 / reads);
  std::printf("  gate's own cost               : %8.0f ns/read\n", (gated - plain) * 1e6 / reads);
  std::printf("  ratio gate / plain            : %8.2fx  (goal <= 1.20x)\n", gated / plain);
  return 0;
}
