#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarnel {

// One file of the web folder: its key ("/index.html"), its Brotli stream and
// the size of the file itself.
struct PageEntry {
  std::string_view key;
  std::span<const std::uint8_t> content;
  std::size_t size = 0;
};

// A table laid out by hash-and-displace: a key's bucket is page_key_hash(key, 0) % buckets,
// its slot page_key_hash(key, seeds[bucket]) % entries.
struct PageTableView {
  std::span<const PageEntry> entries;  // in slot order
  std::span<const std::uint32_t> seeds;
};

// Seeded FNV-1a with a final avalanche; the build computes the same in tools/web/page_table.mjs.
std::uint32_t page_key_hash(std::string_view key, std::uint32_t seed);

// Exact-key lookup; nullptr when the key is not in the table.
const PageEntry* find_page_entry(const PageTableView& table, std::string_view key);

// The entry decompressed into a new buffer; nullopt when the key is missing or the stream is bad.
std::optional<std::string> get_page(const PageTableView& table, std::string_view key);

struct ServedAsset {
  std::string bytes;
  std::string content_type;
};

// The serving steps for a request path (fallbacks to ".html", "/index.html",
// then "index.html"); nullopt means "asset not found".
std::optional<ServedAsset> serve_request(const PageTableView& table, std::string_view request_path);

// The program's own table, generated from the web folder at build time (library quarnel_pages).
const PageTableView& builtin_page_table();
std::optional<ServedAsset> serve_builtin_request(std::string_view request_path);

}  // namespace quarnel
