// A copy run of 1,000 generated 5 MB files into genre folders of a root on the same
// disk, beside `cp` of the same files into the same layout, alternating in the same
// run. Printed for the record: the journal bytes written by runs of 1,000 and 3,000
// small files (the journal is rewritten whole before each operation). Goal: the
// 1,000-file run within 1.3x cp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/organize/organize_files.h"
#include "core/organize/organize_run.h"
#include "core/paths/path_text.h"

namespace {

using namespace quarnel;
namespace fs = std::filesystem;
constexpr int kRounds = 2;
constexpr int kGenres = 10;

std::size_t env_or(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10)) : fallback;
}

std::vector<OrganizeItem> generate(const fs::path& music, std::size_t count, std::size_t bytes) {
  std::mt19937_64 random(7);
  std::string content(bytes, '\0');
  std::vector<OrganizeItem> items;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t at = 0; at + 8 <= content.size(); at += 4096) {
      const auto word = random();
      std::copy_n(reinterpret_cast<const char*>(&word), 8, content.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const std::string genre = "g" + std::to_string(i % kGenres);
    fs::create_directories(music / genre);
    const fs::path file = music / genre / ("track-" + std::to_string(i) + ".mp3");
    std::ofstream(file, std::ios::binary) << content;
    items.push_back({std::to_string(i), path_to_string(file), "0" + std::to_string(i % kGenres) + " - " + genre});
  }
  return items;
}

OrganizeRunPlace place_for(const fs::path& base, const fs::path& music) {
  return {base / "home", {fs::canonical(music)}, base / "app", 1, {}};
}

}  // namespace

int main() {
  const std::size_t count = env_or("ORGANIZE_BENCH_FILES", 1000);
  const std::size_t bytes = env_or("ORGANIZE_BENCH_BYTES", 5u << 20);
  const fs::path base = fs::temp_directory_path() / "quarnel-organize-bench";
  fs::remove_all(base);
  const fs::path music = base / "music";
  const auto items = generate(music, count, bytes);
  OrganizeRunPlace place = place_for(base, music);

  std::vector<double> organizer;
  std::vector<double> copier;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path root = base / ("root-" + std::to_string(round));
    const fs::path cp_root = base / ("cp-" + std::to_string(round));
    fs::create_directories(root);
    place.now_ms = static_cast<std::uint64_t>(round + 1);
    organizer.push_back(bench::elapsed_ms([&] {
      const auto result = organize_run(path_to_string(root), "copy", items, place);
      if (!result || result->done.size() != count) std::abort();
    }));
    copier.push_back(bench::elapsed_ms([&] {
      for (int g = 0; g < kGenres; ++g) {
        const fs::path target = cp_root / ("0" + std::to_string(g) + " - g" + std::to_string(g));
        fs::create_directories(target);
        const std::string command =
            "cp -- '" + (music / ("g" + std::to_string(g))).string() + "'/* '" + target.string() + "'/";
        if (std::system(command.c_str()) != 0) std::abort();
      }
    }));
    fs::remove_all(root);
    fs::remove_all(cp_root);
  }
  const double ratio = bench::median(organizer) / bench::median(copier);
  std::printf("organize copy of %zu files of %zu bytes: %.0f ms, cp: %.0f ms, ratio %.2f (goal <= 1.30) %s\n", count,
              bytes, bench::median(organizer), bench::median(copier), ratio, ratio <= 1.3 ? "MET" : "NOT MET");

  for (const std::size_t journal_count : {std::size_t{1000}, std::size_t{3000}}) {
    const fs::path small = base / ("small-" + std::to_string(journal_count));
    const auto small_items = generate(small, journal_count, 16);
    const fs::path root = base / ("small-root-" + std::to_string(journal_count));
    fs::create_directories(root);
    std::uint64_t written = 0;
    OrganizeRunHooks hooks;
    hooks.write_journal = [&](const fs::path& path, const Journal& journal) -> std::optional<std::string> {
      written += organize_journal_text(journal)->size();
      return write_organize_journal(path, journal);
    };
    OrganizeRunPlace small_place = place_for(base, small);
    const double ms = bench::elapsed_ms([&] {
      if (!organize_run(path_to_string(root), "copy", small_items, small_place, hooks)) std::abort();
    });
    std::printf("journal bytes written by a run of %zu small files: %llu (%.0f ms)\n", journal_count,
                static_cast<unsigned long long>(written), ms);
  }
  fs::remove_all(base);
  return 0;
}
