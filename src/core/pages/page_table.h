#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarnel {

// One file of the web folder: its key ("/index.html") and its Brotli stream.
struct PageEntry {
  std::string_view key;
  std::span<const std::uint8_t> content;
};

// A table laid out by hash-and-displace: a key's bucket is fnv1a(key, 0) % buckets,
// its slot fnv1a(key, seeds[bucket]) % entries.
struct PageTableView {
  std::span<const PageEntry> entries;  // in slot order
  std::span<const std::uint32_t> seeds;
};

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
