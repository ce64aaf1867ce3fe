/*
 * Decodes whiteboard commands and forwards each to the whiteboard entry point: pointers, server
 * and single board snapshots, clearing, switching, creating and removing boards, painted objects,
 * slide errors, reordering and rotation. One stateless WhiteboardDecoders instance is shared by
 * all handlers. Nothing is registered without a whiteboard entry point. The chat entry point is
 * optional and used only to report a missing slide. Most handlers drop a command whose Result is
 * nonzero without reading its payload.
 */
#include <memory>

#include "session/features/ChatEntryPoints.h"
#include "session/features/DecodeSupport.h"
#include "session/features/WhiteboardEntryPoints.h"

namespace veltrin {
namespace {

using IS = MemoryInputStream;
using namespace decode;

// Holds the entry points only; the board reference is required, chat_ may be null.
class WhiteboardDecoders {
public:
    WhiteboardDecoders(WhiteboardEntryPoints& boards, ChatEntryPoints* chat) : boards_(boards), chat_(chat) {}

    // Wire order is board, x, y, the show flag, then the pointer index.
    void DoPointer(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t board = VCTools::readInt(is);
        const std::int32_t x = VCTools::readInt(is);
        const std::int32_t y = VCTools::readInt(is);
        const bool show = VCTools::readBoolean(is);
        const std::int32_t pointerIndex = VCTools::readInt(is);
        boards_.Safe_Pointer(board, x, y, show, pointerIndex);
    }

    void DoLoadServerBoards(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // Snapshots follow each other until their sizes add up to the frame's; a cut-off one is dropped.
        std::size_t consumed = 0;
        // The loop also stops when the stream runs dry, so a frame shorter than DataSize ends
        // without error.
        while (consumed < cmd.DataSize && is.buffered() > 0) {
            const auto board = readRecord<TBoardSnapshot>(is);
            if (!board.Complete) break;
            consumed += board.ConsumedBytes;
            boards_.Safe_LoadServerBoard(board);
        }
    }

    void DoClearWhiteboard(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // The board id comes first; the second int is passed through unchanged as the second
        // argument.
        const std::int32_t board = VCTools::readInt(is);
        boards_.Safe_ClearWhiteboard(board, VCTools::readInt(is));
    }

    // Serves both GetActiveBoard and SetActiveBoard, and reads the board id whatever the Result.
    void DoGetActiveBoard(const TCommand&, IS& is) { boards_.Safe_SwitchToBoard(VCTools::readInt(is)); }

    void DoCreateXBoard(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // The sender of the command is handed over with the new board's record.
        boards_.Safe_CreateXBoard(readRecord<TNewBoard>(is), senderOf(cmd));
    }

    void DoRemoveWhiteboard(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // The board to remove comes first, then the board to show in its place.
        const std::int32_t board = VCTools::readInt(is);
        const std::int32_t switchTo = VCTools::readInt(is);
        // Leave the board before it disappears from the list.
        boards_.Safe_SwitchToBoard(switchTo);
        boards_.Safe_DeleteBoardFromList(board);
    }

    void DoPaintXObject(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // The fixed header is read first; whatever follows it is taken as the object's body.
        const auto header = readRecord<TPaintObjectHeader>(is);
        // The body is the rest of the payload, as the sender sized the frame.
        boards_.Safe_PaintXObject(header, readBytes(is, is.buffered()));
    }

    void DoLoadSingleBoard(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // A single snapshot is read and loaded; unlike the server-board loop, its completeness is
        // not checked here.
        boards_.Safe_LoadSingleBoard(readRecord<TBoardSnapshot>(is));
    }

    // Only a failure has an effect, and only when chat exists; a successful launch reads nothing.
    void DoSlideX(const TCommand& cmd, IS&) {
        if (cmd.Result != 0 && chat_) chat_->Safe_AddErrorMessage("Slide not found.");
    }

    // Wire order is board, local index, new position, then owner.
    void DoItemReordered(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t board = VCTools::readInt(is);
        const std::int32_t localIndex = VCTools::readInt(is);
        const std::int32_t position = VCTools::readInt(is);
        const std::int32_t owner = VCTools::readInt(is);
        boards_.Safe_ItemReordered(board, localIndex, position, owner);
    }

    void DoSetBoardRotation(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // The board id comes first, then the rotation value passed through unchanged.
        const std::int32_t board = VCTools::readInt(is);
        boards_.Safe_SetBoardRotation(board, VCTools::readInt(is));
    }

private:
    WhiteboardEntryPoints& boards_;
    ChatEntryPoints* chat_;
};

}  // namespace

// Each command gets one handler bound to the shared instance.
void installWhiteboardDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* boards = context.entryPoints.find<WhiteboardEntryPoints>();
    if (boards == nullptr) return;
    auto d = std::make_shared<WhiteboardDecoders>(*boards, context.entryPoints.find<ChatEntryPoints>());
    using D = WhiteboardDecoders;
    r.on(cmd::Pointer, bind(d, &D::DoPointer));
    r.on(cmd::LoadServerBoards, bind(d, &D::DoLoadServerBoards));
    r.on(cmd::ClearWhiteboard, bind(d, &D::DoClearWhiteboard));
    // Getting and setting the active board are answered the same way, by switching to the named
    // board.
    r.on({cmd::GetActiveBoard, cmd::SetActiveBoard}, bind(d, &D::DoGetActiveBoard));
    r.on(cmd::CreateXBoard, bind(d, &D::DoCreateXBoard));
    r.on(cmd::RemoveWhiteboard, bind(d, &D::DoRemoveWhiteboard));
    r.on(cmd::PaintXObject, bind(d, &D::DoPaintXObject));
    r.on(cmd::LoadSingleBoard, bind(d, &D::DoLoadSingleBoard));
    r.on(cmd::LaunchSlideX, bind(d, &D::DoSlideX));
    r.on(cmd::ReorderObject, bind(d, &D::DoItemReordered));
    r.on(cmd::RotateWhiteboard, bind(d, &D::DoSetBoardRotation));
}

}  // namespace veltrin
