#pragma once

#include <QString>

#include <optional>

#include "playback/PlaybackConnector.h"

namespace veltrin {

// How one of the player's statuses shows: the text of the classroom's title label and whether the
// play/pause button and the position slider can be used (nothing: left as they are).
struct PlaybackStatusLook {
    QString text;
    std::optional<bool> playPauseEnabled;
    std::optional<bool> positionEnabled;
};

PlaybackStatusLook playbackStatusLook(playback::PlaybackStatus status);

}  // namespace veltrin
