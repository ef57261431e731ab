#pragma once

#include <QString>

class QObject;
class QWebEngineProfile;

namespace quarnel {

class AssetScope;

// Chromium switches the pages rely on; must be in place before the QApplication exists.
void prepareWebEngineSwitches();

// The one persistent profile every window shares: storage (IndexedDB,
// localStorage) under `storageFolder`, both schemes installed, media that
// plays without a user gesture.
QWebEngineProfile* createSharedProfile(const QString& storageFolder, const QString& cacheFolder,
                                       const AssetScope& scope, QObject* parent);

}  // namespace quarnel
