#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

struct PackageIdentity {
  std::string name;
  std::string version;
  int version_major = 0;
  int version_minor = 0;
  int version_patch = 0;
  std::string authors;
  std::string description;
  std::string package_name;
};

// A window the framework creates from the configuration. Sizes are logical pixels.
struct WindowDefinition {
  std::string label;
  std::string page;  // key of the page table without its leading "/"
  std::string title;
  bool create_at_start = true;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  bool focused = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool file_drop = true;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool incognito = false;
  bool autofill = true;
  bool scripts = true;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;                  // base64 of a minisign public-key file (comment line and key line)
  std::string windows_install_mode;    // "passive"
  std::uint64_t package_size_cap = 0;  // a bigger package is refused while it downloads
};

// Shared with the bridge service and the interface's own ping check.
struct BridgeSettings {
  int port = 47831;
  std::string version;           // "major.minor"
  std::string service_identity;  // the answer's `service` is this followed by its version
  std::string capture_protocol;
  std::vector<std::string> older_families;
};

// Hosts that outside links may open; the interface keeps the same list.
struct LinkSettings {
  std::vector<std::string> listening_sites;
  std::string soundcloud;
  std::string store;
};

// Where covers are searched online, and the address the searches introduce the program with.
struct CoverServiceSettings {
  std::string musicbrainz_host;
  std::string musicbrainz_site_host;
  std::string cover_art_host;
  std::string web_address;
};

struct ApplicationConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  PackageIdentity package;
  std::vector<WindowDefinition> windows;  // created at start: just "main"
  std::vector<std::string> capabilities;  // identifiers, in the order the security settings name them
  UpdaterSettings updater;
  BridgeSettings bridge;
  LinkSettings links;
  CoverServiceSettings covers;

  const WindowDefinition& window(const std::string& label) const;  // throws std::out_of_range
};

// Built once from the configuration compiled into the program; read-only afterwards.
const ApplicationConfiguration& application_configuration();

}  // namespace quarnel
