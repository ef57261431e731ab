// A forced scan of a generated music folder through the scan job beside `find`
// listing the same tree with sizes and times, then the restore of that folder from
// its index file beside a bare read and parse of the same file. Warm cache,
// alternating rounds, medians compared.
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
#include <nlohmann/json.hpp>

#include "bench_timing.h"
#include "core/file_access/asset_scope.h"
#include "core/music_folders/folder_index.h"
#include "core/music_folders/scan_job.h"

namespace {

using quarnel::bench::elapsed_ms;
using quarnel::bench::median;

constexpr int kFolders = 2'000;
constexpr int kAudioPerFolder = 30;
constexpr int kOthersPerFolder = 20;
constexpr int kRounds = 7;

class NoPages final : public quarnel::EventSink {
 public:
  std::optional<std::string> emit(const std::string&, const std::string&, const std::optional<std::string>&) override {
    return std::nullopt;
  }
};

void fail(const std::string& what) {
  std::fprintf(stderr, "music_scan_bench: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("quarnel-scan-bench-" + std::to_string(::getpid()));
  const fs::path root = base / "Music";
  const fs::path app_data = base / "app";
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = root / ("Genre " + std::to_string(folder % 20)) / ("Album " + std::to_string(folder));
    fs::create_directories(dir);
    for (int i = 0; i < kAudioPerFolder; ++i) std::ofstream(dir / ("Track " + std::to_string(i) + ".mp3")) << "ID3";
    for (int i = 0; i < kOthersPerFolder; ++i) std::ofstream(dir / ("cover " + std::to_string(i) + ".jpg")) << "x";
  }
  quarnel::SystemClock clock;
  quarnel::FileGate gate(clock);
  quarnel::AssetScope scope;
  NoPages pages;
  quarnel::MusicScans scans;
  quarnel::ExtraScans extras;
  const quarnel::ScanPlace place{{app_data, gate, scope}, pages, clock, scans, extras};
  if (auto error = quarnel::write_saved_folder(app_data, {1, fs::canonical(root).string(), {}})) fail(*error);
  const fs::path canonical_root = fs::canonical(root);

  std::size_t found = 0;
  const auto forced_scan = [&] {
    auto report = quarnel::run_scan_job(place, true, false);
    if (!report) fail(report.error());
    found = report->files.size();
  };
  const std::string find_command = "find '" + root.string() + "' -type f -printf '%s %T@ %p\\n' > /dev/null";
  const auto find_run = [&] {
    if (std::system(find_command.c_str()) != 0) fail("find failed");
  };
  const fs::path index_folder = app_data / quarnel::kIndexFolderName;
  const fs::path index_file = quarnel::index_file_path(index_folder, canonical_root);
  std::size_t restored = 0;
  const auto restore = [&] {
    auto report = quarnel::load_music_index(index_folder, canonical_root, gate);
    if (!report || !*report) fail(report ? "no index file" : report.error());
    restored = (*report)->files.size();
  };
  std::size_t parsed = 0;
  const auto read_and_parse = [&] {
    std::ifstream in(index_file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto envelope = nlohmann::json::parse(bytes);
    const auto manifest = nlohmann::json::parse(envelope["payload"].get_ref<const std::string&>());
    parsed = manifest["files"].size();
  };

  forced_scan();  // warms the cache and writes the index file
  find_run();
  std::vector<double> scan_rounds, find_rounds, restore_rounds, parse_rounds;
  for (int round = 0; round < kRounds; ++round) {
    scan_rounds.push_back(elapsed_ms(forced_scan));
    find_rounds.push_back(elapsed_ms(find_run));
  }
  for (int round = 0; round < kRounds; ++round) {
    restore_rounds.push_back(elapsed_ms(restore));
    parse_rounds.push_back(elapsed_ms(read_and_parse));
  }
  fs::remove_all(base);
  if (found != 60'000 || restored != found || parsed != found) fail("listings differ");

  const double scan = median(scan_rounds);
  const double find = median(find_rounds);
  const double load = median(restore_rounds);
  const double parse = median(parse_rounds);
  std::printf("music folder: %d folders, %d audio files, %d other files; median of %d alternating rounds\n", kFolders,
              kFolders * kAudioPerFolder, kFolders * kOthersPerFolder, kRounds);
  std::printf("  forced scan (walk, checks, index save) : %8.1f ms  (%.0f checks/s)\n", scan,
              static_cast<double>(found) / scan * 1000);
  std::printf("  find -type f -printf size time path    : %8.1f ms\n", find);
  std::printf("  ratio scan / find                      : %8.2fx  (goal <= 1.20x)\n", scan / find);
  std::printf("  restore from the index file            : %8.1f ms\n", load);
  std::printf("  bare read and JSON parse of that file  : %8.1f ms\n", parse);
  std::printf("  ratio restore / read and parse         : %8.2fx  (goal <= 1.50x)\n", load / parse);
  std::printf("  ratio restore / forced scan            : %8.3fx\n", load / scan);
  return 0;
}
