// The commit of a prepared 60,000-file folder beside save_folder_index of the same
// listing alone: the commit never walks again, so it should cost little more than
// writing the index. Warm cache, alternating rounds, medians compared.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/file_access/asset_scope.h"
#include "core/music_folders/folder_index.h"
#include "core/music_folders/folder_selection.h"
#include "support/host_fakes.h"

namespace {

using quarnel::bench::elapsed_ms;
using quarnel::bench::median;

constexpr int kFolders = 2'000;
constexpr int kAudioPerFolder = 30;
constexpr int kRounds = 7;

void fail(const std::string& what) {
  std::fprintf(stderr, "folder_adoption_bench: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("quarnel-adoption-bench-" + std::to_string(::getpid()));
  const fs::path root = base / "Music";
  const fs::path app_data = base / "app";
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = root / ("Album " + std::to_string(folder));
    fs::create_directories(dir);
    for (int i = 0; i < kAudioPerFolder; ++i) std::ofstream(dir / ("Track " + std::to_string(i) + ".mp3")) << "ID3";
  }
  const fs::path canonical_root = fs::canonical(root);
  quarnel::SystemClock clock;
  quarnel::FileGate gate(clock);
  quarnel::AssetScope scope;
  quarnel::testing::FakeEvents pages;
  quarnel::MusicScans scans;
  quarnel::PendingSources pending(clock);
  quarnel::FolderChoices choices;
  choices.remember(canonical_root.string());
  const std::vector<fs::path> own_folders{app_data};
  const quarnel::FolderSelectionPlace place{{app_data, gate, scope}, pages, clock, scans, pending,
                                            {choices, own_folders}};

  std::string token;
  const auto prepare = [&] {
    auto prepared = quarnel::prepare_music_folder(place, canonical_root.string(), false);
    if (!prepared) fail(prepared.error());
    token = prepared->token;
  };
  std::size_t committed = 0;
  const auto commit = [&] {
    auto report = quarnel::commit_music_folder(place, token);
    if (!report) fail(report.error());
    committed = report->files.size();
  };
  quarnel::ScanReport listing;
  const auto save_alone = [&] {
    quarnel::ScanReport copy = listing;
    quarnel::save_folder_index(app_data, canonical_root, copy, gate, clock.unix_ms());
    if (copy.index_warning) fail(*copy.index_warning);
  };

  prepare();
  commit();  // warms the cache and writes a first index file
  listing = scans.loaded->report;
  std::vector<double> commit_rounds, save_rounds;
  for (int round = 0; round < kRounds; ++round) {
    prepare();
    commit_rounds.push_back(elapsed_ms(commit));
    save_rounds.push_back(elapsed_ms(save_alone));
  }
  fs::remove_all(base);
  if (committed != 60'000 || listing.files.size() != committed) fail("listings differ");

  const double commit_ms = median(commit_rounds);
  const double save_ms = median(save_rounds);
  std::printf("prepared folder: %d folders, %zu audio files; median of %d alternating rounds\n", kFolders, committed,
              kRounds);
  std::printf("  native_commit_music_folder work        : %8.1f ms\n", commit_ms);
  std::printf("  save_folder_index of the same listing  : %8.1f ms\n", save_ms);
  std::printf("  ratio commit / save                    : %8.2fx  (goal <= 1.20x)\n", commit_ms / save_ms);
  return 0;
}
