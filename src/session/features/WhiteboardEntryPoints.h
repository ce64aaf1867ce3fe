#pragma once

#include "session/DecoderRegistry.h"
#include "session/IncomingRecords.h"
#include "wire/PaintObjectHeader.h"

namespace veltrin {

// ---- whiteboards (threads: see SessionEntryPoints.h). Calls that carry a board index are ignored
// unless that board is the one shown (MyBoardIndex), which only the main thread may read.
class WhiteboardEntryPoints {
public:
    virtual ~WhiteboardEntryPoints() = default;

    // [wait]
    virtual void Safe_SwitchToBoard(int boardIndex) = 0;
    // [wait] -1 removes every board but the first.
    virtual void Safe_DeleteBoardFromList(int boardIndex) = 0;
    // [wait] One snapshot of the board list answer: processed without showing it, saved to its
    // board file only in playback.
    virtual void Safe_LoadServerBoard(const TBoardSnapshot& board) = 0;
    // [wait] The answer to a single-board request: processed, saved and shown.
    virtual void Safe_LoadSingleBoard(const TBoardSnapshot& board) = 0;
    // [wait] A new board, saved to its file; `fromUid` (the frame's sender) gets the content-done
    // answer.
    virtual void Safe_CreateXBoard(const TNewBoard& board, int fromUid) = 0;
    // [wait] An object update: the header and the undecoded body (empty for a deletion).
    virtual void Safe_PaintXObject(const TPaintObjectHeader& header, const Bytes& body) = 0;
    // [wait] A reorder: position -1 brings the object to the front, any other to the back.
    virtual void Safe_ItemReordered(int boardIndex, int localIndex, int position, int ownerUid) = 0;
    // [wait] A new image type (rotation in its second byte) for a board.
    virtual void Safe_SetBoardRotation(int boardIndex, int imageType) = 0;
    // [wait] Clear type 0 hides the markup, 1 shows it, 2 erases all objects.
    virtual void Safe_ClearWhiteboard(int boardIndex, int clearType) = 0;
    // [wait] The pointer of a board.
    virtual void Safe_Pointer(int boardIndex, int x, int y, bool show, int pointerIndex) = 0;
};

// Boards, their objects, pointers, rotation, clearing and slide launches.
void installWhiteboardDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
