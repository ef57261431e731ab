// Extracting the embedded covers of a generated folder of 2,000 files (MP3, FLAC,
// M4A, WAV and AIFF; covers of 100 KB to 10 MB; a few sparse 1 GiB WAVs with the
// tag chunk at the end) through the path checks and the gate, beside reading every
// file whole with plain reads, alternating, in the same run. Goal: at most 0.3x.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/artwork/embedded_artwork.h"
#include "support/artwork_bytes.h"

namespace {

using namespace quarnel;
using namespace quarnel::testing_support;
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;
constexpr std::size_t kAudioBytes = 1 << 20;
constexpr std::uint64_t kSparseWavBytes = 1ULL << 30;

double elapsed_ms(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int file_count() {
  const char* asked = std::getenv("QUARNEL_BENCH_FILES");
  return asked ? std::max(10, std::atoi(asked)) : 2000;
}

// Mostly covers of 100 to 400 KB, one in fifty of 2 to 10 MB.
std::size_t cover_size(std::mt19937& random) {
  if (random() % 50 == 0) return (2 << 20) + random() % (8 << 20);
  return 100'000 + random() % 300'000;
}

std::filesystem::path write_file(const std::filesystem::path& folder, int i, std::mt19937& random) {
  std::string cover = kJpeg;
  cover.resize(cover_size(random), 'c');
  const std::string tag = id3_tag(3, frame("APIC", apic(3, cover), 3));
  const std::string audio(kAudioBytes, 'a');
  std::string name = "track-" + std::to_string(i);
  std::string bytes;
  switch (i % 5) {
    case 0: name += ".mp3"; bytes = tag + audio; break;
    case 1: name += ".flac"; bytes = "fLaC" + flac_block(0, std::string(34, '\0'), false) +
                                     flac_block(6, flac_picture(3, cover), true) + audio; break;
    case 2: name += ".m4a"; bytes = m4a(data_atom(cover)) + atom("mdat", audio); break;
    case 3: name += ".wav"; bytes = wav(chunk("data", audio, true) + chunk("id3 ", tag, true)); break;
    default: name += ".aiff"; bytes = aiff(chunk("SSND", audio, false) + chunk("ID3 ", tag, false)); break;
  }
  const auto path = folder / name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A 1 GiB WAV whose audio is a hole in the file and whose tag closes it.
std::filesystem::path write_sparse_wav(const std::filesystem::path& folder, int i) {
  const auto path = folder / ("long-" + std::to_string(i) + ".wav");
  const std::uint32_t audio = static_cast<std::uint32_t>(kSparseWavBytes);
  const std::string tag = chunk("id3 ", id3_tag(3, frame("APIC", apic(3, kPng + std::string(200'000, 'p')), 3)), true);
  std::ofstream out(path, std::ios::binary);
  const std::string head = "RIFF" + le32(4 + 8 + audio + tag.size()) + "WAVE" + "data" + le32(audio);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  out.seekp(static_cast<std::streamoff>(head.size() + audio));
  out.write(tag.data(), static_cast<std::streamsize>(tag.size()));
  return path;
}

std::uint64_t read_whole(const std::filesystem::path& path, std::vector<char>& buffer) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::uint64_t total = 0;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) total += got + std::uint8_t(buffer[0]);
  std::fclose(file);
  return total;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const int files = file_count();
  const auto folder = std::filesystem::temp_directory_path() / ("quarnel-artwork-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::mt19937 random(2026);
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < files; ++i) paths.push_back(write_file(folder, i, random));
  for (int i = 0; i < 4; ++i) paths.push_back(write_sparse_wav(folder, i));

  struct RealClock final : quarnel::Clock {
    std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
    std::int64_t unix_ms() const override { return 0; }
  } clock;
  FileGate gate(clock);
  std::vector<char> buffer(1 << 20);
  std::uint64_t sink = 0;
  int found = 0;
  std::vector<double> plain, extracted;
  for (int round = 0; round < kRounds; ++round) {
    plain.push_back(elapsed_ms([&] {
      for (const auto& path : paths) sink += read_whole(path, buffer);
    }));
    extracted.push_back(elapsed_ms([&] {
      found = 0;
      for (const auto& path : paths) {
        auto checked = embedded_artwork_for_path(gate, folder, path.string());
        if (!checked) continue;
        auto picture = extract_embedded_artwork(gate, *checked);
        if (picture && *picture) {
          ++found;
          sink += (*picture)->data.size();
        }
      }
    }));
  }
  std::filesystem::remove_all(folder);

  const double p = median(plain), e = median(extracted);
  std::printf("embedded covers: %zu files (%d sparse 1 GiB WAVs), median of %d alternating rounds (sink %llu)\n",
              paths.size(), 4, kRounds, static_cast<unsigned long long>(sink));
  std::printf("  whole-file plain reads : %10.1f ms\n", p);
  std::printf("  cover extraction       : %10.1f ms  (%d covers found)\n", e, found);
  std::printf("  ratio extraction / read: %10.3fx  (goal <= 0.30x)\n", e / p);
  return found == static_cast<int>(paths.size()) ? 0 : 1;
}
