#pragma once

#include <optional>
#include <string>

#include "core/records/command_records.h"
#include "core/records/json_writer.h"

namespace quarnel {

// Answer texts of the commands that answer a record: compact JSON, keys in their
// fixed order, every key present, absent values as null.
std::string folder_status_body(const FolderStatus& status);
std::string optional_folder_status_body(const std::optional<FolderStatus>& status);
std::string scan_report_body(const ScanReport& report);
std::string music_file_check_body(const MusicFileCheck& check);
std::string file_access_report_body(const FileAccessReport& report);
std::string folder_preparation_body(const FolderPreparation& preparation);
std::string folder_probe_body(const FolderProbe& probe);
std::string xml_selection_body(const XmlSelection& selection);
std::string optional_xml_selection_body(const std::optional<XmlSelection>& selection);
std::string artwork_result_body(const ArtworkResult& result);
std::string optional_export_result_body(const std::optional<ExportResult>& result);
std::string organize_run_body(const OrganizeRunResult& result);
std::string organize_undo_body(const OrganizeUndoResult& result);
std::string bridge_response_body(const BridgeResponse& response);
std::string serato_detection_body(const SeratoDetection& detection);
std::string optional_path_body(const std::optional<std::string>& path);

// Element writers, called by the record writers for each element of a list.
void write_extra_root_status(records::JsonWriter& out, const ExtraRootStatus& status);
void write_music_entry(records::JsonWriter& out, const MusicEntry& entry);
void write_file_access_issue(records::JsonWriter& out, const FileAccessIssue& issue);
void write_organize_operation(records::JsonWriter& out, const OrganizeOperation& operation);
void write_skipped_item(records::JsonWriter& out, const SkippedItem& item);

}  // namespace quarnel
