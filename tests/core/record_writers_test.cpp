#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/records/record_writers.h"

namespace quarnel {
namespace {

MusicEntry sample_entry() { return {"/m/a b.mp3", "a b.mp3", 1234, 1700000000000}; }

FileAccessIssue sample_issue() {
  return {"/m/x", "open-audio", 13, "PermissionDenied", "Permission denied (os error 13)", 5, 6, 2, 1, std::nullopt};
}

struct Golden {
  const char* name;
  std::function<std::string()> write;
  const char* json;
};

class RecordGolden : public testing::TestWithParam<Golden> {};

TEST_P(RecordGolden, WritesExactlyItsKeysInOrder) { EXPECT_EQ(GetParam().write(), GetParam().json); }

INSTANTIATE_TEST_SUITE_P(Records, RecordGolden,
                         testing::Values(
                             Golden{
                                 "empty_folder_status",
                                 [] {
                                   return folder_status_body(
                                       {false, false, std::nullopt, "Aucun dossier musical sélectionné", {}});
                                 },
                                 R"j({"configured":false,"connected":false,"root":null,"message":"Aucun dossier musical sélectionné","extraRoots":[]})j"},
                             Golden{
                                 "folder_status_with_extras",
                                 [] {
                                   return folder_status_body({true, true, "/m", "ok", {{"/e1", true}, {"/e2", false}}});
                                 },
                                 R"j({"configured":true,"connected":true,"root":"/m","message":"ok","extraRoots":[{"path":"/e1","connected":true},{"path":"/e2","connected":false}]})j"},
                             Golden{"cancelled_folder_status", [] { return optional_folder_status_body(std::nullopt); },
                                    "null"},
                             Golden{
                                 "empty_scan_report", [] { return scan_report_body(ScanReport{}); },
                                 R"j({"root":"","files":[],"visited":0,"unreadable":0,"truncated":false,"elapsedMs":0,"cacheHit":false,"excludedDirectories":0,"errors":[],"rootReadable":false,"pendingChecks":0,"waitingPaths":[],"restored":false,"indexWarning":null,"enumeratedDirectories":0,"completedChecks":0,"sourceIdentity":""})j"},
                             Golden{
                                 "full_scan_report",
                                 [] {
                                   ScanReport r;
                                   r.root = "/m";
                                   r.files = {sample_entry()};
                                   r.visited = 3;
                                   r.unreadable = 1;
                                   r.truncated = true;
                                   r.elapsed_ms = 18446744073709551615ull;
                                   r.cache_hit = true;
                                   r.excluded_directories = 2;
                                   r.errors = {sample_issue()};
                                   r.root_readable = true;
                                   r.pending_checks = 1;
                                   r.waiting_paths = {"/m/w.mp3"};
                                   r.restored = true;
                                   r.index_warning = "INDEX_X";
                                   r.enumerated_directories = 4;
                                   r.completed_checks = 5;
                                   r.source_identity = "1:0:7";
                                   r.pending_paths = {"/m/w.mp3"};  // never written
                                   return scan_report_body(r);
                                 },
                                 R"j({"root":"/m","files":[{"absolutePath":"/m/a b.mp3","relativePath":"a b.mp3","bytes":1234,"modifiedMs":1700000000000}],"visited":3,"unreadable":1,"truncated":true,"elapsedMs":18446744073709551615,"cacheHit":true,"excludedDirectories":2,"errors":[{"path":"/m/x","operation":"open-audio","rawOsError":13,"kind":"PermissionDenied","message":"Permission denied (os error 13)","firstAttemptMs":5,"lastAttemptMs":6,"attempts":2,"deferredAttempts":1,"lastAccessSucceededMs":null}],"rootReadable":true,"pendingChecks":1,"waitingPaths":["/m/w.mp3"],"restored":true,"indexWarning":"INDEX_X","enumeratedDirectories":4,"completedChecks":5,"sourceIdentity":"1:0:7"})j"},
                             Golden{
                                 "music_file_check_found",
                                 [] {
                                   return music_file_check_body({"found", sample_entry(), std::nullopt});
                                 },
                                 R"j({"state":"found","file":{"absolutePath":"/m/a b.mp3","relativePath":"a b.mp3","bytes":1234,"modifiedMs":1700000000000},"error":null})j"},
                             Golden{"music_file_check_missing",
                                    [] {
                                      return music_file_check_body({"missing", std::nullopt, "NotFound"});
                                    },
                                    R"j({"state":"missing","file":null,"error":"NotFound"})j"},
                             Golden{
                                 "file_access_report",
                                 [] {
                                   FileAccessIssue issue = sample_issue();
                                   issue.raw_os_error.reset();
                                   issue.last_access_succeeded_ms = 9;
                                   return file_access_report_body({{issue}, 5001, 1, 300, false});
                                 },
                                 R"j({"issues":[{"path":"/m/x","operation":"open-audio","rawOsError":null,"kind":"PermissionDenied","message":"Permission denied (os error 13)","firstAttemptMs":5,"lastAttemptMs":6,"attempts":2,"deferredAttempts":1,"lastAccessSucceededMs":9}],"errorPaths":5001,"omittedIssues":1,"retryDelaySeconds":300,"repairPerformed":false})j"},
                             Golden{"negative_os_error",
                                    [] {
                                      FileAccessReport report;
                                      report.issues = {sample_issue()};
                                      report.issues[0].raw_os_error = -2147024891;
                                      report.error_paths = 1;
                                      return file_access_report_body(report);
                                    },
                                    R"j({"issues":[{"path":"/m/x","operation":"open-audio","rawOsError":-2147024891,"kind":"PermissionDenied","message":"Permission denied (os error 13)","firstAttemptMs":5,"lastAttemptMs":6,"attempts":2,"deferredAttempts":1,"lastAccessSucceededMs":null}],"errorPaths":1,"omittedIssues":0,"retryDelaySeconds":300,"repairPerformed":false})j"},
                             Golden{"folder_preparation",
                                    [] {
                                      return folder_preparation_body({"123-4", "/m", 10, 2, false});
                                    },
                                    R"j({"token":"123-4","root":"/m","files":10,"unreadable":2,"truncated":false})j"},
                             Golden{"folder_probe",
                                    [] {
                                      return folder_probe_body({true, false, std::nullopt, "missing"});
                                    },
                                    R"j({"configured":true,"connected":false,"root":null,"state":"missing"})j"},
                             Golden{"xml_selection",
                                    [] {
                                      return xml_selection_body({"t", "c.xml", "<DJ_PLAYLISTS/>"});
                                    },
                                    R"j({"token":"t","name":"c.xml","text":"<DJ_PLAYLISTS/>"})j"},
                             Golden{"cancelled_xml_selection", [] { return optional_xml_selection_body(std::nullopt); },
                                    "null"},
                             Golden{
                                 "artwork_result",
                                 [] {
                                   return artwork_result_body({true, "/m/a.mp3", "data:image/png;base64,AA",
                                                               "image/png", std::nullopt, 42, "embedded"});
                                 },
                                 R"j({"found":true,"absolutePath":"/m/a.mp3","dataUrl":"data:image/png;base64,AA","mimeType":"image/png","cacheKey":null,"bytes":42,"source":"embedded"})j"},
                             Golden{"export_result",
                                    [] {
                                      return optional_export_result_body(ExportResult{"/x/set.xml", 99, "r-1"});
                                    },
                                    R"j({"path":"/x/set.xml","bytes":99,"receipt":"r-1"})j"},
                             Golden{"cancelled_export", [] { return optional_export_result_body(std::nullopt); },
                                    "null"},
                             Golden{
                                 "organize_run",
                                 [] {
                                   return organize_run_body({"/m/.j/1.json",
                                                             {{"t1", "/a", "/b", 7, "file:///a", "file:///b"}},
                                                             {{"t2", "missing"}},
                                                             false});
                                 },
                                 R"j({"journal":"/m/.j/1.json","done":[{"trackId":"t1","from":"/a","to":"/b","size":7,"location":"file:///a","newLocation":"file:///b"}],"skipped":[{"trackId":"t2","reason":"missing"}],"cancelled":false})j"},
                             Golden{"organize_undo",
                                    [] {
                                      return organize_undo_body({{}, {}, "move"});
                                    },
                                    R"j({"undone":[],"skipped":[],"mode":"move"})j"},
                             Golden{"bridge_response",
                                    [] {
                                      return bridge_response_body(
                                          {true, nlohmann::json::parse(R"j({"ok":true,"n":[1,2.5,null]})j")});
                                    },
                                    R"j({"ok":true,"data":{"n":[1,2.5,null],"ok":true}})j"},
                             Golden{"serato_detection",
                                    [] {
                                      return serato_detection_body({false, std::nullopt, true});
                                    },
                                    R"j({"detected":false,"processName":null,"liveSupported":true})j"},
                             Golden{"chosen_path", [] { return optional_path_body(std::string("C:\\Music")); },
                                    R"j("C:\\Music")j"},
                             Golden{"no_path", [] { return optional_path_body(std::nullopt); }, "null"},
                             Golden{
                                 "escaping",
                                 [] { return optional_path_body(std::string("a\nb\tc\"d\\e\x01\x1f\b\f\r é/\x7f")); },
                                 "\"a\\nb\\tc\\\"d\\\\e\\u0001\\u001f\\b\\f\\r \xC3\xA9/\x7f\""},
                             Golden{"invalid_utf8_replaced",
                                    [] {
                                      return optional_path_body(
                                          std::string("a\xFF"
                                                      "b\xE2\x82"));
                                    },
                                    "\"a\xEF\xBF\xBD"
                                    "b\xEF\xBF\xBD\""}),
                         [](const testing::TestParamInfo<Golden>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quarnel
