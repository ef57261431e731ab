/*
 * Turns the configuration into an updater setup, asks the endpoint for a manifest and installs the
 * offer found there. The setup from build_updater feeds the two later steps, and the offer from
 * check_for_update is what install_update takes. Failures come back as text for the caller to
 * show. During an install, each check runs before the step it protects: signature details before
 * the download, package contents before the bridge stops, and the file once more before it is
 * started.
 */
#include "core/updates/updater.h"

#include <chrono>
#include <system_error>

#include "core/config/app_config.h"
#include "core/config/test_settings.h"
#include "core/updates/package_download.h"
#include "core/updates/semantic_version.h"
#include "platform/update_target.h"

namespace quarnel {
namespace {

// 1u << 20 is 1,048,576 bytes. A longer manifest is refused through body_over_cap before it is
// parsed.
constexpr std::size_t kManifestCap = 1u << 20;

// Best effort: the error_code overload keeps a failed deletion from throwing, so the caller still
// returns its own error text.
void remove_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

Result<UpdaterSetup> build_updater(const UpdaterSettings& settings, const TestSettings& test,
                                   const std::string& current_version, std::filesystem::path temp_parent) {
  UpdaterSetup setup;
  // A test endpoint wins over the configured list, of which just the first entry is used. Both go
  // through the same empty and HTTPS checks below.
  if (test.update_endpoint) {
    setup.endpoint = *test.update_endpoint;
  } else if (!settings.endpoints.empty()) {
    setup.endpoint = settings.endpoints.front();
  }
  if (setup.endpoint.empty()) return failure("Aucune adresse de mise à jour configurée");
  if (!setup.endpoint.starts_with("https://")) return failure("Adresse de mise à jour non HTTPS");
  auto key = parse_minisign_public_key(test.update_pubkey.value_or(settings.pubkey));
  if (!key) return failure(key.take_error());
  setup.key = *key;
  setup.size_cap = test.update_size_cap.value_or(settings.package_size_cap);
  setup.platform = std::string(platform::update_platform_key());
  setup.current_version = current_version;
  setup.user_agent = "Quarnel/" + current_version;
  setup.installer_arguments = {"--passive"};
  setup.temp_parent = std::move(temp_parent);
  return setup;
}

Result<std::optional<UpdateOffer>> check_for_update(Http& http, const UpdaterSetup& setup) {
  const auto current = parse_semantic_version(setup.current_version);
  if (!current) return failure("Version en cours invalide : " + setup.current_version);
  auto client = http.client({setup.user_agent, std::chrono::seconds(10), std::chrono::seconds(30)});
  if (!client) return failure(client.take_error());
  WebRequest request;
  request.url = setup.endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.body_cap = kManifestCap;
  auto response = (*client)->get(request);
  if (!response) return failure(response.take_error());
  // Tested before the 2xx range, which 204 would pass, leaving a reply without content to be
  // parsed as a manifest.
  if (response->status == 204) return std::optional<UpdateOffer>();
  if (response->status < 200 || response->status > 299)
    return failure("Serveur de mise à jour : statut HTTP " + std::to_string(response->status));
  if (response->body_over_cap) return failure("Manifeste de mise à jour trop long");
  auto offer = read_update_manifest(response->body, setup.platform);
  if (!offer) return failure(offer.take_error());
  // The dereference relies on read_update_manifest refusing versions that do not parse. Running
  // 1.4.0, an offer of 1.4.0 compares as 0 and gives no offer, while 1.4.1 goes on.
  if (compare_versions(*parse_semantic_version(offer->version), *current) <= 0) return std::optional<UpdateOffer>();
  return std::optional<UpdateOffer>(std::move(*offer));
}

std::optional<std::string> install_update(Http& http, const UpdaterSetup& setup, const UpdateOffer& offer,
                                          const InstallSteps& steps) {
  auto signature = parse_minisign_signature(offer.signature);
  if (!signature) return signature.take_error();
  // Needs the signature text alone, so a refusal here costs no download.
  if (auto refused = check_signature_envelope(*signature, setup.key, offer.version)) return refused;

  // Big packages take long; the connection itself must still come quickly.
  auto client = http.client({setup.user_agent, std::chrono::seconds(10), std::chrono::hours(2)});
  if (!client) return client.take_error();
  auto package = download_package(
      **client, PackageRequest{offer.url, setup.size_cap, setup.temp_parent, steps.progress, steps.stopping});
  if (!package) return package.take_error();

  // A prehashed signature is checked against the digest returned with the download; the other kind
  // needs the file itself. verify_package_file returns a refusal text, hence the negation.
  const bool verified = signature->prehashed ? verify_prehashed(*signature, setup.key, package->digest)
                                             : !verify_package_file(package->file, *signature, setup.key);
  if (!verified) {
    remove_folder(package->folder);
    return std::string(kBadSignature) + " : paquet altéré";
  }

  steps.stop_bridge();

  // The file sat on disk meanwhile: what runs is checked again.
  if (auto refused = verify_package_file(package->file, *signature, setup.key)) {
    remove_folder(package->folder);
    return refused;
  }
  // The package folder is deleted on the failures around this step but kept on success, because
  // the installer was started from it and logs there.
  ChildCommand installer{
      package->file, setup.installer_arguments, package->folder, {}, package->folder / "installer.log"};
  if (auto failed = steps.start_installer(installer)) {
    remove_folder(package->folder);
    return "Démarrage de l'installateur impossible : " + *failed;
  }
  steps.end_program();
  return std::nullopt;
}

}  // namespace quarnel
