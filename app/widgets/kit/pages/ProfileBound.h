#pragma once

class PreferencesStore;
class QWidget;

// A pushed page that shows one profile's library (a playlist, an artist or album, the listening
// summary, the song picker) belongs to the profile it was opened from: when another profile
// becomes active it closes, and the tabs below show the new library.
namespace ProfileBound {

void closeOnProfileChange(QWidget* page, PreferencesStore& store);

} // namespace ProfileBound
