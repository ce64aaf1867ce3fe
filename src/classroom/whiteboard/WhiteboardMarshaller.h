#pragma once

// Brings the board commands from the reader threads to the whiteboard feature.

#include "classroom/MainThreadGate.h"
#include "session/features/WhiteboardEntryPoints.h"

namespace veltrin {

class WhiteboardMarshaller final : public Marshalled<WhiteboardEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_SwitchToBoard(int boardIndex) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_SwitchToBoard(boardIndex); });
    }
    void Safe_DeleteBoardFromList(int boardIndex) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_DeleteBoardFromList(boardIndex); });
    }
    void Safe_LoadServerBoard(const TBoardSnapshot& board) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_LoadServerBoard(board); });
    }
    void Safe_LoadSingleBoard(const TBoardSnapshot& board) override {
        wait([&](WhiteboardEntryPoints& t) { t.Safe_LoadSingleBoard(board); });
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
};

}  // namespace veltrin
