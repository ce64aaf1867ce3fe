/*
 * Carries the whiteboard commands that arrive on reader threads over to the whiteboard feature on
 * the main thread. Each override wraps the same call on the target in a lambda and hands it to the
 * Marshalled base's wait, together with the gate and the feature given at construction. The
 * lambdas capture the arguments by reference, so they rely on the call having run before wait
 * returns. Single boards differ: the snapshot is prepared here first, and the feature's own
 * loadSingleBoard takes the result.
 */
#pragma once

// Brings the board commands from the reader threads to the whiteboard feature.

#include "classroom/MainThreadGate.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "session/features/WhiteboardEntryPoints.h"
#include "whiteboard/boards/BoardSnapshot.h"

namespace veltrin {

class WhiteboardMarshaller final : public Marshalled<WhiteboardEntryPoints> {
public:
    WhiteboardMarshaller(std::shared_ptr<MainThreadGate> gate, WhiteboardFeature& feature)
        : Marshalled(std::move(gate), feature), feature_(feature) {}
    void Safe_SwitchToBoard(int boardIndex) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_SwitchToBoard(boardIndex); });
    }
    void Safe_DeleteBoardFromList(int boardIndex) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_DeleteBoardFromList(boardIndex); });
    }
    void Safe_LoadServerBoard(const TBoardSnapshot& board) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_LoadServerBoard(board); });
    }
    // A board asked for by a switch: decoded and its file encoded here, on the reader thread, so
    // that the main thread only takes it up and paints.
    void Safe_LoadSingleBoard(const TBoardSnapshot& board) override {
        // Preparing before wait keeps the decoding on the reader thread, so the main thread is
        // held only for the hand-over.
        wb::PreparedBoard prepared = wb::BoardSnapshot::prepare(board);
        // The target argument goes unused because loadSingleBoard exists only on
        // WhiteboardFeature, not on the entry-point interface.
        wait([&](WhiteboardEntryPoints&) { feature_.loadSingleBoard(std::move(prepared)); });
    }
    void Safe_CreateXBoard(const TNewBoard& board, int fromUid) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_CreateXBoard(board, fromUid); });
    }
    void Safe_PaintXObject(const TPaintObjectHeader& header, const Bytes& body) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_PaintXObject(header, body); });
    }
    void Safe_ItemReordered(int boardIndex, int localIndex, int position, int ownerUid) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_ItemReordered(boardIndex, localIndex, position, ownerUid); });
    }
    void Safe_SetBoardRotation(int boardIndex, int imageType) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_SetBoardRotation(boardIndex, imageType); });
    }
    void Safe_ClearWhiteboard(int boardIndex, int clearType) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_ClearWhiteboard(boardIndex, clearType); });
    }
    void Safe_Pointer(int boardIndex, int x, int y, bool show, int pointerIndex) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_Pointer(boardIndex, x, y, show, pointerIndex); });
    }

private:
    // Kept besides the base's target so that calls outside WhiteboardEntryPoints can reach the
    // feature.
    WhiteboardFeature& feature_;
};

}  // namespace veltrin
