#include "shell/web/web_profile.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "core/app/host_services.h"
#include "shell/schemes/app_scheme_handler.h"
#include "shell/schemes/local_file_scheme_handler.h"
#include "shell/schemes/url_schemes.h"

namespace quarnel {

void prepareWebEngineSwitches() {
  // The hidden engine window and long generations live on timers: a page in
  // the background or behind another window must not be slowed down.
  static const QByteArray ours =
      "--disable-background-timer-throttling --disable-renderer-backgrounding "
      "--disable-backgrounding-occluded-windows";
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains(ours)) return;
  if (!flags.isEmpty()) flags += ' ';
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + ours);
}

QWebEngineProfile* createSharedProfile(const QString& storageFolder, const QString& cacheFolder, HostServices& services,
                                       AnswerTickets& answers, QObject* parent) {
  auto* profile = new QWebEngineProfile(QStringLiteral("quarnel"), parent);
  profile->setPersistentStoragePath(storageFolder);
  profile->setCachePath(cacheFolder);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  profile->installUrlSchemeHandler(kAppScheme.toLatin1(), new AppSchemeHandler(answers, profile));
  profile->installUrlSchemeHandler(
      kLocalFileScheme.toLatin1(),
      new LocalFileSchemeHandler(services.file_gate, services.asset_scope, services.runtime, profile));

  QWebEngineSettings* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  // The LIVE desk copies rekordbox searches to the clipboard from a click.
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  return profile;
}

}  // namespace quarnel
