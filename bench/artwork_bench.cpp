// Extracting the embedded covers of a generated folder of 2,000 files (MP3, FLAC,
// M4A, WAV and AIFF with 8 MB of audio each; covers of 100 KB to 10 MB; four 1 GiB
// WAVs with the tag chunk at the end) through the path checks and the gate, beside
// reading every file whole with plain reads, alternating, in the same run. The audio
// is a hole in each file, so the folder takes little disk; holes read faster than
// data, which only makes the whole-file baseline cheaper. Goal: at most 0.3x.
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
constexpr std::uint32_t kAudioBytes = 8 << 20;  // about 3.5 minutes at 320 kbit/s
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

// `head`, then the audio as a hole of the file (no disk taken, read back as zeros), then `tail`.
std::filesystem::path write_sparse(const std::filesystem::path& path, const std::string& head, std::uint64_t audio,
                                   const std::string& tail) {
  std::ofstream out(path, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  out.seekp(static_cast<std::streamoff>(head.size() + audio));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  out.close();
  std::filesystem::resize_file(path, head.size() + audio + tail.size());
  return path;
}

std::filesystem::path write_file(const std::filesystem::path& folder, int i, std::mt19937& random) {
  std::string cover = kJpeg;
  cover.resize(cover_size(random), 'c');
  const std::string tag = id3_tag(3, frame("APIC", apic(3, cover), 3));
  const std::uint32_t audio = kAudioBytes;
  const std::string name = "track-" + std::to_string(i);
  switch (i % 5) {
    case 0: return write_sparse(folder / (name + ".mp3"), tag, audio, "");
    case 1:
      return write_sparse(
          folder / (name + ".flac"),
          "fLaC" + flac_block(0, std::string(34, '\0'), false) + flac_block(6, flac_picture(3, cover), true), audio,
          "");
    case 2: return write_sparse(folder / (name + ".m4a"), m4a(data_atom(cover)) + be(audio + 8, 4) + "mdat", audio, "");
    case 3:
      return write_sparse(folder / (name + ".wav"),
                          "RIFF" + le32(4 + 8 + audio + tag.size() + 8) + "WAVE" + "data" + le32(audio), audio,
                          chunk("id3 ", tag, true));
    default:
      return write_sparse(folder / (name + ".aiff"),
                          "FORM" + be(4 + 8 + audio + tag.size() + 8, 4) + "AIFF" + "SSND" + be(audio, 4), audio,
                          chunk("ID3 ", tag, false));
  }
}

// A 1 GiB WAV whose tag chunk closes it.
std::filesystem::path write_long_wav(const std::filesystem::path& folder, int i) {
  const std::uint32_t audio = static_cast<std::uint32_t>(kSparseWavBytes);
  const std::string tag = chunk("id3 ", id3_tag(3, frame("APIC", apic(3, kPng + std::string(200'000, 'p')), 3)), true);
  return write_sparse(folder / ("long-" + std::to_string(i) + ".wav"),
                      "RIFF" + le32(4 + 8 + audio + tag.size()) + "WAVE" + "data" + le32(audio), audio, tag);
}

std::uint64_t read_whole(const std::filesystem::path& path, std::vector<char>& buffer) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::uint64_t total = 0;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
    total += got + std::uint8_t(buffer[0]);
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
  for (int i = 0; i < 4; ++i) paths.push_back(write_long_wav(folder, i));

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
