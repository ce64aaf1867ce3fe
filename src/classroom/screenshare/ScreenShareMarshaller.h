/*
 * Hands each screen-share entry point from the reader thread to the feature on the main thread.
 * The calls wait, so references to the reader's arguments stay valid until the feature returns.
 * `Safe_AppShareForce` is the one exception and is posted instead.
 */
#pragma once

// Brings the screen-share entry points from the reader threads to the screen-share feature.

#include "classroom/MainThreadGate.h"
#include "session/features/ScreenShareEntryPoints.h"

namespace veltrin {

class ScreenShareMarshaller final : public Marshalled<ScreenShareEntryPoints> {
public:
    using Marshalled::Marshalled;
    // Nothing to carry; waiting keeps the refusal in order with the reader's later calls.
    void Safe_AppShareRefused() override {
        wait([](ScreenShareEntryPoints& t) { t.Safe_AppShareRefused(); });
    }
    void Safe_AppShareStarted(const TAppShareStruct& share, int status) override {
        // The share is captured by reference; this is safe only because `wait` holds the reader
        // until the feature has copied it into `share_`.
        wait([&](ScreenShareEntryPoints& t) { t.Safe_AppShareStarted(share, status); });
    }
    void Safe_StartAppSharing() override {
        wait([](ScreenShareEntryPoints& t) { t.Safe_StartAppSharing(); });
    }
    void Safe_StopAppShare(int sharerUid) override {
        wait([sharerUid](ScreenShareEntryPoints& t) { t.Safe_StopAppShare(sharerUid); });
    }
    // Waits: the picture is the reader's and is only borrowed for the call.
    void Safe_SetAppShareFrame(const share::SharePicture& picture) override {
        wait([&](ScreenShareEntryPoints& t) { t.Safe_SetAppShareFrame(picture); });
    }
    void Safe_AppShareControl(int uid, int state) override {
        wait([uid, state](ScreenShareEntryPoints& t) { t.Safe_AppShareControl(uid, state); });
    }
    void Safe_SetAppShareControl(int state) override {
        wait([state](ScreenShareEntryPoints& t) { t.Safe_SetAppShareControl(state); });
    }
    void Safe_AppShareRemoteControlPack(int fromUid, const TAppShareControlPacket& packet) override {
        // The packet is borrowed by reference for the wait and is injected before the reader reads
        // the next packet.
        wait([&](ScreenShareEntryPoints& t) { t.Safe_AppShareRemoteControlPack(fromUid, packet); });
    }
    void Safe_AppShareForce(int fromUid, int targetUid, int quality, int showFlag, int remoteControl,
                            bool forceStop) override {
        // Captures copies of all six arguments. The forced start may sit in the modal request
        // panel, so the call is posted rather than waited on.
        post([=](ScreenShareEntryPoints& t) {
            t.Safe_AppShareForce(fromUid, targetUid, quality, showFlag, remoteControl, forceStop);
        });
    }
};

}  // namespace veltrin
