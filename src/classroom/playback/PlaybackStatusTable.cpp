/*
 * Maps each player status to the title label's text and to whether the play/pause button and the
 * position slider are enabled. An empty optional leaves that control as it was.
 */
#include "classroom/playback/PlaybackStatusTable.h"

namespace veltrin {

PlaybackStatusLook playbackStatusLook(playback::PlaybackStatus status) {
    using S = playback::PlaybackStatus;
    switch (status) {
    case S::Playing:
        return {QStringLiteral("Playing..."), true, true};
    case S::Buffering:
        return {QStringLiteral("Buffering... Please wait."), true, false};
    case S::Skipping:
        return {QStringLiteral("Skipping... Please wait."), false, false};
    case S::ReachedEnd:
        return {QStringLiteral("Reached the end."), false, false};
    case S::Paused:
        // Paused leaves the play/pause button untouched and disables the slider.
        return {QStringLiteral("Paused."), std::nullopt, false};
    case S::StreamingFailed:
        return {QStringLiteral("Streaming failed..."), false, std::nullopt};
    }
    // A value matching no enumerator gets empty text and changes neither control.
    return {};
}

}  // namespace veltrin
