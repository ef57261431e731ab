#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/pending_sources/pending_sources.h"
#include "core/records/command_records.h"
#include "core/records/result.h"

namespace quarnel {

class Dispatcher;

inline constexpr const char* kXmlSourceFileName = "xml-source-r14616.json";
inline constexpr std::uint64_t kXmlSizeLimit = 134'217'728;

// The application data folder, created when missing, joined with the setting's name.
Result<std::filesystem::path> xml_source_path(const std::filesystem::path& app_data);

// Reads and decodes a chosen XML file and parks it under a new token.
Result<XmlSelection> read_rekordbox_xml(PendingSources& pending, const std::string& path,
                                        std::uint64_t size_limit = kXmlSizeLimit);

// The path the setting remembers, or why it cannot be read.
Result<std::string> remembered_xml_path(const std::filesystem::path& app_data);

// Where a commit of the setting stands, for tests that stop it half-way.
enum class XmlSourceStep { TemporaryWritten, PreviousKept, Replaced, PreviousRemoved };
using XmlSourceHook = std::function<void(XmlSourceStep)>;

// Makes the setting name `xml_path`. The current file is copied aside, never moved,
// so the setting is the old or the new text at every moment.
std::optional<std::string> write_xml_source(const std::filesystem::path& target, const std::string& xml_path,
                                            const XmlSourceHook& after_step = {});

// Binds native_choose_rekordbox_xml, native_read_current_rekordbox_xml,
// native_commit_rekordbox_xml and native_forget_xml_source.
void bind_xml_source_commands(Dispatcher& dispatcher);

}  // namespace quarnel
