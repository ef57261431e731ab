#pragma once

#include <QString>

class QObject;
class QWebEngineProfile;

namespace quarnel {

class AnswerTickets;
struct HostServices;

// Chromium switches the pages rely on; must be in place before the QApplication exists.
void prepareWebEngineSwitches();

// The one persistent profile every window shares: storage (IndexedDB,
// localStorage) under `storageFolder`, both schemes installed, media that
// plays without a user gesture. The local-file scheme serves through the host's
// file gate and asset scope, on its blocking pool; the page scheme also hands out
// the large answers kept in `answers`.
QWebEngineProfile* createSharedProfile(const QString& storageFolder, const QString& cacheFolder, HostServices& services,
                                       AnswerTickets& answers, QObject* parent);

}  // namespace quarnel
