#pragma once

#include <QString>

class QObject;
class QWebEngineProfile;

namespace quarnel {

struct HostServices;

// Chromium switches the pages rely on; must be in place before the QApplication exists.
void prepareWebEngineSwitches();

// The one persistent profile every window shares: storage (IndexedDB,
// localStorage) under `storageFolder`, both schemes installed, media that
// plays without a user gesture. The local-file scheme serves through the host's
// file gate and asset scope, on its blocking pool.
QWebEngineProfile* createSharedProfile(const QString& storageFolder, const QString& cacheFolder, HostServices& services,
                                       QObject* parent);

}  // namespace quarnel
