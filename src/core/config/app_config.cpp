/*
 * Turns the embedded "app.json" into one typed configuration that lives until the process ends.
 * The first call of application_configuration parses the text, and later calls hand out the same
 * object by reference. Nearly every value is read with at(), so a missing key or a wrong type
 * throws instead of leaving a default behind. Nothing is caught here, so such a failure reaches
 * whoever asked first.
 */
#include "core/config/app_config.h"

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/config/embedded_config.h"

namespace quarnel {
namespace {

using nlohmann::json;

// Members not read here, such as maximizable or file_drop, keep their header defaults whatever the
// JSON says.
WindowDefinition read_window(const json& in) {
  WindowDefinition w;
  w.label = in.at("label").get<std::string>();
  w.page = in.at("page").get<std::string>();
  w.title = in.at("title").get<std::string>();
  w.width = in.at("width").get<int>();
  w.height = in.at("height").get<int>();
  w.min_width = in.at("minWidth").get<int>();
  w.min_height = in.at("minHeight").get<int>();
  // These two keys may be absent: value() then returns the member's own default. A present value
  // of the wrong type still throws.
  w.centered = in.value("centered", w.centered);
  w.resizable = in.value("resizable", w.resizable);
  return w;
}

ApplicationConfiguration read_configuration() {
  const json in = json::parse(embedded_config("app.json"));
  ApplicationConfiguration c;
  c.product_name = in.at("productName").get<std::string>();
  c.version = in.at("version").get<std::string>();
  c.identifier = in.at("identifier").get<std::string>();

  const json& package = in.at("package");
  c.package.name = package.at("name").get<std::string>();
  c.package.version = package.at("version").get<std::string>();
  // sscanf returns how many numbers it stored, so "1.4.2" gives 3 and passes, while "1.4" gives 2
  // and throws. Text after the third number is not looked at.
  if (std::sscanf(c.package.version.c_str(), "%d.%d.%d", &c.package.version_major, &c.package.version_minor,
                  &c.package.version_patch) != 3)
    throw std::runtime_error("package version is not major.minor.patch");
  c.package.authors = package.at("authors").get<std::string>();
  c.package.description = package.at("description").get<std::string>();
  c.package.package_name = package.at("packageName").get<std::string>();

  for (const json& window : in.at("windows")) c.windows.push_back(read_window(window));
  c.capabilities = in.at("capabilities").get<std::vector<std::string>>();

  const json& updater = in.at("plugins").at("updater");
  c.updater.endpoints = updater.at("endpoints").get<std::vector<std::string>>();
  c.updater.pubkey = updater.at("pubkey").get<std::string>();
  c.updater.windows_install_mode = updater.at("windows").at("installMode").get<std::string>();
  c.updater.package_size_cap = updater.at("maxPackageBytes").get<std::uint64_t>();

  const json& bridge = in.at("bridge");
  // The key is required, so the port default in the header never survives a successful read.
  c.bridge.port = bridge.at("port").get<int>();
  c.bridge.version = bridge.at("version").get<std::string>();
  c.bridge.service_identity = bridge.at("serviceIdentity").get<std::string>();
  c.bridge.capture_protocol = bridge.at("captureProtocol").get<std::string>();
  c.bridge.older_families = bridge.at("olderFamilies").get<std::vector<std::string>>();

  const json& links = in.at("links");
  c.links.listening_sites = links.at("listeningSites").get<std::vector<std::string>>();
  c.links.soundcloud = links.at("soundcloud").get<std::string>();
  c.links.store = links.at("store").get<std::string>();

  const json& covers = in.at("covers");
  c.covers.musicbrainz_host = covers.at("musicbrainzHost").get<std::string>();
  c.covers.musicbrainz_site_host = covers.at("musicbrainzSiteHost").get<std::string>();
  c.covers.cover_art_host = covers.at("coverArtHost").get<std::string>();
  c.covers.web_address = covers.at("webAddress").get<std::string>();
  return c;
}

}  // namespace

// With duplicate labels the first window in file order wins. The reference points into the windows
// vector and holds only while that vector is unchanged.
const WindowDefinition& ApplicationConfiguration::window(const std::string& label) const {
  for (const auto& w : windows)
    if (w.label == label) return w;
  throw std::out_of_range("no window definition: " + label);
}

// The local static makes the first call safe among several threads. If reading throws, it stays
// unset and the next call tries again.
const ApplicationConfiguration& application_configuration() {
  static const ApplicationConfiguration configuration = read_configuration();
  return configuration;
}

}  // namespace quarnel
